#include "ui/normal_select.h"

#include <algorithm>
#include <utility>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/file.h"
#include "render/create_part.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "render/user_anime.h"
#include "script/document_code.h"
#include "script/opcodes.h"
#include "script/script_manager.h"

namespace {

constexpr int32_t kSoundChannel = 2;
constexpr int32_t kFadeFrames = 10;
constexpr int32_t kPlatePriority = 20;
constexpr int32_t kTextPriority = 21;
// The label sits this far right of the plate's left edge; the marker in the
// 50 pixels before it.
constexpr int32_t kLabelIndent = 142;
constexpr int32_t kLabelWidth = 730;
constexpr int32_t kMarkerWidth = 50;
// One line of at most this many half-width columns is centred on the plate.
constexpr int32_t kOneLineColumns = 37;
constexpr int32_t kOneLineY = 37;
constexpr int32_t kTwoLineY = 17;
// The plates leave this much of the screen's height for the message window.
constexpr int32_t kWindowReserve = 320;

// The Shift-JIS text scripts drawn on the plates: the marker before every
// choice and the arrows of the page plates.
// Each is one text run and its end, then the end of the code.
const std::vector<uint8_t> kMarker = {0x81, 0x9C, 0x00, 0x00};
const std::vector<uint8_t> kUpArrow = {0x81, 0xA3, 0x00, 0x00};
const std::vector<uint8_t> kDownArrow = {0x81, 0xA5, 0x00, 0x00};

CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

void Free(CSpriteLayer*& sprite) {
    CSprite* part = sprite;
    FreePart(part);
    sprite = nullptr;
}

// Backlog recording off for one label's run, the game's bit put back on every
// way out: a normal return and any error thrown from the run (a broken
// archive entry, no memory). Only a document code is let through untouched
// (Keep): it comes from a load or a return to the title served inside the
// run, and the store then holds the bit as that game has it.
class RecordingOff {
public:
    explicit RecordingOff(FLAG_OBJECT& store)
        : store_(store), recording_((store.SystemFlags() & kSysFlagRecord) != 0) {
        store_.ClearSystemFlagBits(kSysFlagRecord);
    }
    ~RecordingOff() {
        if (recording_) store_.SetSystemFlagBits(kSysFlagRecord);
    }
    void Keep() { recording_ = false; }
    RecordingOff(const RecordingOff&) = delete;
    RecordingOff& operator=(const RecordingOff&) = delete;

private:
    FLAG_OBJECT& store_;
    bool recording_;
};

template <class Run>
auto WithoutRecording(FLAG_OBJECT& store, Run run) {
    RecordingOff off(store);
    try {
        return run();
    } catch (tagDOCUMENT_CODE) {
        off.Keep();
        throw;
    }
}

}  // namespace

CNormalSelect::CNormalSelect() {
    // Neither skip mode nor the fast-forward input ends a choice: with the
    // message number -1 every message counts as read, and the loop's skip
    // path would pick whatever plate lies under the pointer.
    advanceEnable = 0;
}

CNormalSelect::~CNormalSelect() {
    screenManager_->RemoveActiveScreen(this);
    UnloadParts();
}

int32_t CNormalSelect::LoadParts() {
    UnloadParts();
    const auto [width, height] = GetScreenOriginalSize(false);
    screenWidth_ = width;
    screenHeight_ = height;
    if (CMesButton::LoadParts() == 0 || GetPartsPicture() == nullptr) return 0;
    for (Slot& slot : slots_) {
        slot.plate = AsLayer(CreatePart(0, 0, 1920, kRowHeight, kPlatePriority, 0, 0));
        slot.text = AsLayer(CreatePart(0, 0, 1920, kRowHeight, kTextPriority, 0, 0));
        if (slot.plate == nullptr || slot.text == nullptr) return 0;
    }
    for (CSpriteLayer*& image : plateImages_) {
        image = AsLayer(CreatePart(0, 0, 1920, kRowHeight, -1, 0, 0));
        if (image == nullptr) return 0;
    }
    return 1;
}

void CNormalSelect::UnloadParts() {
    for (Slot& slot : slots_) {
        Free(slot.text);
        Free(slot.plate);
        slot.shown = false;
    }
    for (CSpriteLayer*& image : plateImages_) Free(image);
    shown = 0;
    CMesButton::UnloadParts();
}

const std::vector<CHOICE_ENTRY>& CNormalSelect::Choices() {
    return scriptManager_->choices[scriptManager_->currentChoiceGroup];
}

std::vector<uint8_t> CNormalSelect::LabelCode(const CHOICE_ENTRY& entry) const {
    if (!entry.script || entry.offset > entry.script->CodeSize()) return {0};
    std::vector<uint8_t> code(entry.Label(), entry.Label() + entry.LabelSize());
    // A label whose text starts with the marker already (as a text run or as
    // bare text) loses its own: the window draws one before every label.
    // What follows it stays a text run.
    const size_t marked =
        code.size() >= 3 && code[0] == kOpTextRun && code[1] == kMarker[0] && code[2] == kMarker[1]
            ? 3
        : code.size() >= 2 && code[0] == kMarker[0] && code[1] == kMarker[1] ? 2
                                                                             : 0;
    if (marked == 0) return code;
    code.erase(code.begin(), code.begin() + static_cast<ptrdiff_t>(marked));
    code.insert(code.begin(), kOpTextRun);
    return code;
}

uint32_t* CNormalSelect::Status() {
    return screenManager_->GetStatus();
}

// ---- the modal run -----------------------------------------------------------------------

SCRIPT_VALUE& CNormalSelect::Run(SCRIPT_VALUE& out) {
    if (Choices().empty()) {
        // Nothing could ever be picked: the script goes on with 0.
        document_->ReportScriptError("選択肢がひとつもありません");
        out = SCRIPT_VALUE(0);
        return out;
    }
    screenManager_->AddActiveScreen(this);
    if (uint32_t* status = Status()) {
        if (IsSkipForced())
            *status &= ~CScreenManager::kStatusCaptureWanted;
        else
            *status |= CScreenManager::kStatusCaptureWanted;
    }
    focus = -1;
    buttonFocus = -1;
    currentMessage = -1;
    ApplyContinueSettings();
    result = SCRIPT_VALUE(0);
    try {
        MainLoop();
    } catch (tagDOCUMENT_CODE) {
        // A load or a return to the title from inside the choice: the plates
        // and the status bits must not stay over the scene that follows.
        Close();
        throw;
    }
    Close();
    // The labels were drawn with their own text box, pen and layer: the
    // message window puts its own back, so the story's next text lands in
    // the window.
    if (IScreenMessageWindow* window = screenManager_->GetMessageWindow()) window->RefreshWindow();
    out = result;
    return out;
}

// The labels' scripts are no page of the story: nothing they show goes into
// the backlog (nor into the page the script writes next). Recording is off
// only while one runs, so a save made while the choice is open (the auto
// save before it, the save screen) keeps the game's recording bit.
void CNormalSelect::CallScript(const std::vector<uint8_t>& code) {
    WithoutRecording(*variables_, [&] { CMesButton::CallScript(code); });
}

int32_t CNormalSelect::CallScriptResult(const std::vector<uint8_t>& code) {
    return WithoutRecording(*variables_, [&] { return CMesButton::CallScriptResult(code); });
}

void CNormalSelect::ApplyContinueSettings() {
    if (!GetConfigSkipContinueEnable()) {
        SetConfigOneMes(0);
        viewObject_->SetExtraInput(0);
    }
    if (!GetConfigAutoContinueEnable()) SetConfigAutoRead(0);
    skipMode = GetConfigOneMes() ? 1 : 0;
    autoByte = GetConfigAutoRead() ? 1 : 0;
    RefreshButtons(0);
}

void CNormalSelect::Open() {
    currentMessage = -1;
    running = 1;
    focus = -1;
    buttonFocus = -1;
    hiddenByPlayer_ = false;
    ApplyContinueSettings();
    const int32_t count = static_cast<int32_t>(Choices().size());
    pageCount = (count + kPerPage - 1) / kPerPage;
    page = 0;
    PrepareChoices();
    ShowChoicePage(0);
    AnimateChoicesIn();
    AutoSaveBeforeChoice();
}

void CNormalSelect::AutoSaveBeforeChoice() {
    if (GetFlagByte(kFlagAutoSaving) == 0 && !IsSkipForced() && GetConfigAutoSaveEnable() &&
        TestSystemFlag(kSysFlagTitleAllowed)) {
        SetFlagByte(kFlagAutoSaving, 1);
        screenManager_->CaptureScreenOnce();
        ISystemScreens* screens = screenManager_->GetScreens();
        const bool saved = screens != nullptr && screens->AutoSave();
        // Anything that saves later in the choice captures the screen again.
        screenManager_->ReleaseCapture();
        // The bar follows the saves: its load button opens on the auto save
        // just written (the first save of a game).
        if (saved) {
            RefreshButtons(0);
            DrawFrame();
        }
    }
    SetFlagByte(kFlagAutoSaving, 0);
}

// ---- building the plates -----------------------------------------------------------------

void CNormalSelect::PrepareChoices() {
    const std::vector<CHOICE_ENTRY>& choices = Choices();
    shownCount = std::min<int32_t>(kPerPage, static_cast<int32_t>(choices.size()));
    for (const CHOICE_ENTRY& entry : choices) CallScriptResult(LabelCode(entry));
    plateWidth = kPlateWidth;
    plateX = (screenWidth_ - kPlateWidth) / 2;
    listTop = (screenHeight_ - shownCount * kRowHeight - kWindowReserve) / 2;
    CSpriteLayer* sheet = GetPartsPicture();
    Lock();
    for (int32_t state = 0; state < 3; ++state) {
        CSpriteLayer* image = plateImages_[state];
        if (image == nullptr || sheet == nullptr) continue;
        image->ClearAll();
        image->BltCopy(plateX, 0, kPlateWidth, kRowHeight, sheet, 0,
                       kPlateSheetY + kRowHeight * state, 1);
    }
    for (Slot& slot : slots_) {
        slot.shown = false;
        if (slot.plate != nullptr) slot.plate->SetVisibleFlag(0);
        if (slot.text != nullptr) slot.text->SetVisibleFlag(0);
    }
    Unlock();
}

void CNormalSelect::DrawLabel(int32_t slot, const std::vector<uint8_t>& code, int32_t penX,
                              int32_t penY, int32_t boxLeft, int32_t boxRight) {
    CSpriteLayer* target = FindObject(SystemInt(*variables_, kSysTextLayer));
    const int32_t row = kRowHeight * (slot < kPerPage ? slot : 0);
    SetSystemInt(*variables_, kSysLineStartX, boxLeft);
    SetSystemInt(*variables_, kSysLineStartY, row);
    SetSystemInt(*variables_, kSysRightLimit, boxRight);
    SetSystemInt(*variables_, kSysBottomLimit, row + kRowHeight);
    SetSystemInt(*variables_, kSysPenX, penX);
    SetSystemInt(*variables_, kSysPenY, row + penY);
    if (target != nullptr) CallScript(code);
}

void CNormalSelect::ShowChoicePage(int32_t newPage) {
    const std::vector<CHOICE_ENTRY>& choices = Choices();
    page = std::clamp(newPage, 0, std::max(0, pageCount - 1));
    hotSpots.clear();
    shownCount = std::clamp(static_cast<int32_t>(choices.size()) - kPerPage * page, 0, kPerPage);
    CSpriteLayer* target = FindObject(SystemInt(*variables_, kSysTextLayer));
    const int32_t px = plateX + kLabelIndent;

    // Copies the scratch row of the target layer into a slot.
    auto fill = [&](int32_t k, int32_t row) {
        Slot& slot = slots_[k];
        Lock();
        slot.text->ClearAll();
        if (target != nullptr) slot.text->BltCopy(0, 0, 1920, kRowHeight, target, 0, row, 1);
        slot.plate->BltCopy(0, 0, 1920, kRowHeight, plateImages_[0], 0, 0, 1);
        slot.shown = true;
        Unlock();
    };
    auto clearRow = [&](int32_t row) {
        if (target == nullptr) return;
        Lock();
        target->ClearRect(0, row, 1920, kRowHeight);
        Unlock();
    };

    // The page plates first, through the first scratch row: an arrow in the
    // middle of the plate.
    for (int32_t k : {kPrevPage, kNextPage}) {
        Slot& slot = slots_[k];
        slot.shown = false;
        const bool wanted = k == kPrevPage ? page > 0 : page + 1 < pageCount;
        if (!wanted || slot.text == nullptr) continue;
        clearRow(0);
        const int32_t cx = plateX + kPlateWidth / 2;
        DrawLabel(k, k == kPrevPage ? kUpArrow : kDownArrow, cx - kMarkerWidth / 2, kOneLineY,
                  cx - kMarkerWidth / 2, cx + kMarkerWidth / 2);
        fill(k, 0);
        const int32_t top = k == kPrevPage ? listTop - kRowHeight : listTop + 4 * kRowHeight;
        hotSpots.push_back(HOTSPOT{static_cast<uint32_t>(k),
                                   {plateX, top, plateX + kPlateWidth, top + kRowHeight}});
    }

    for (int32_t k = 0; k < kPerPage; ++k) slots_[k].shown = false;
    for (int32_t k = 0; k < shownCount; ++k) {
        const int32_t row = kRowHeight * k;
        clearRow(row);
        DrawLabel(k, kMarker, px - 40, kOneLineY, px - 40, px + 10);
        const std::vector<uint8_t> label = LabelCode(choices[kPerPage * page + k]);
        const int32_t columns = CallScriptResult(label);
        DrawLabel(k, label, px, columns <= kOneLineColumns ? kOneLineY : kTwoLineY, px,
                  px + kLabelWidth);
        const int32_t top = listTop + kRowHeight * k;
        hotSpots.push_back(HOTSPOT{static_cast<uint32_t>(k),
                                   {plateX, top, plateX + kPlateWidth, top + kRowHeight}});
        fill(k, row);
    }
    PlaceSlots();
    if (shown != 0) {
        Lock();
        SetSlotsVisible(true);
        Unlock();
        RedrawFrame();
    }
}

void CNormalSelect::PlaceSlots() {
    Lock();
    for (int32_t k = 0; k < 4; ++k) {
        if (slots_[k].plate == nullptr) continue;
        slots_[k].plate->SetPosition(0, listTop + kRowHeight * k);
        slots_[k].text->SetPosition(0, listTop + kRowHeight * k);
    }
    for (int32_t k : {kPrevPage, kNextPage}) {
        if (slots_[k].plate == nullptr) continue;
        const int32_t top = k == kPrevPage ? listTop - kRowHeight : listTop + 4 * kRowHeight;
        slots_[k].plate->SetPosition(0, top);
        slots_[k].text->SetPosition(0, top);
    }
    Unlock();
}

void CNormalSelect::SetSlotsVisible(bool visible) {
    for (Slot& slot : slots_) {
        if (slot.plate == nullptr) continue;
        for (CSpriteLayer* sprite : {slot.plate, slot.text}) {
            sprite->SetAlpha(255);
            sprite->SetVisibleFlag(visible && slot.shown ? 1 : 0);
        }
    }
}

void CNormalSelect::AnimateChoicesIn() {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, kFadeFrames);
    step.flags = kStepFade;
    step.fadeStart = 0;
    step.fadeEnd = 255;
    std::vector<std::pair<CSprite*, SPRITE_ANIME_STEP>> steps;
    {
        CLockGuard render(RenderLock);
        for (Slot& slot : slots_) {
            if (!slot.shown || slot.plate == nullptr) continue;
            for (CSpriteLayer* sprite : {slot.plate, slot.text}) {
                sprite->SetAlpha(0);
                sprite->SetVisibleFlag(1);
                steps.emplace_back(sprite, step);
            }
        }
    }
    if (!steps.empty()) RunSpriteSteps(steps);
    Lock();
    SetSlotsVisible(true);
    Unlock();
    shown = 1;
}

void CNormalSelect::Show() {
    PlaceSlots();
    Lock();
    SetSlotsVisible(true);
    ShowButtons(nullptr, 0);
    Unlock();
    RedrawFrame();
    shown = 1;
}

void CNormalSelect::Hide() {
    HideChoices(true);
}

void CNormalSelect::HideChoices(bool withWindow) {
    Lock();
    SetSlotsVisible(false);
    if (withWindow) HideButtons(nullptr, 0);
    Unlock();
    RedrawFrame();
    shown = 0;
}

void CNormalSelect::DrawChoicePlate(int32_t slot, int32_t state) {
    if (slot < 0 || slot >= kSlotCount || state < 0 || state > 2) return;
    if (slots_[slot].plate == nullptr || plateImages_[state] == nullptr) return;
    Lock();
    slots_[slot].plate->BltCopy(0, 0, 1920, kRowHeight, plateImages_[state], 0, 0, 1);
    Unlock();
    RedrawFrame();
}

void CNormalSelect::Close() {
    ISelect::Close();
    if (uint32_t* status = Status()) *status &= ~CScreenManager::kStatusCaptured;
    ShowButtonHelp(-1, 0);
    HideChoices(false);
    for (Slot& slot : slots_) slot.shown = false;
    ReleasePlates();
    if (uint32_t* status = Status()) *status &= ~CScreenManager::kStatusCaptureWanted;
}

void CNormalSelect::ReleasePlates() {
    // The next choice draws every plate, label and plate picture afresh
    // (PrepareChoices, ShowChoicePage): until then they hold no memory.
    Lock();
    for (Slot& slot : slots_) {
        ReleasePartPixels(slot.plate);
        ReleasePartPixels(slot.text);
    }
    for (CSpriteLayer* image : plateImages_) ReleasePartPixels(image);
    Unlock();
}

void CNormalSelect::Reset(int32_t value) {
    CMesButton::Reset(value);
    ShowChoicePage(page);
    focus = -1;
}

// ---- input -------------------------------------------------------------------------------

void CNormalSelect::FollowModes() {
    const uint8_t autoOn = GetConfigAutoRead() ? 1 : 0, skipOn = GetConfigOneMes() ? 1 : 0;
    if (autoByte == autoOn && skipMode == skipOn) return;
    autoByte = autoOn;
    UpdateSkipButtons(0);
}

void CNormalSelect::Update() {
    if (shown == 0) return;
    buttonFocus = TrackHover(buttonFocus, 0);
    FollowModes();
    const int32_t id = HitTest();
    if (id == focus) return;
    if (focus != -1) DrawChoicePlate(focus, 0);
    focus = id;
    if (focus != -1) DrawChoicePlate(focus, 1);
}

void CNormalSelect::HideByPlayer() {
    ShowButtonHelp(-1, 0);
    if (ISystemScreens* screens = screenManager_->GetScreens())
        hiddenWindows_ = screens->HideWindows();
    HideChoices(true);
    hiddenByPlayer_ = true;
}

bool CNormalSelect::RestoreHidden(uint32_t key) {
    if (shown != 0) return false;
    if (hiddenByPlayer_) {
        hiddenByPlayer_ = false;
        buttonFocus = -1;
        if (ISystemScreens* screens = screenManager_->GetScreens())
            screens->ShowWindows(hiddenWindows_);
        hiddenWindows_ = 0;
        if (shown == 0) Show();
    }
    if (key != 0) WaitInputRelease(key);
    return true;
}

void CNormalSelect::OnDecide() {
    if (RestoreHidden(0)) return ISelect::OnDecide();
    if (focus == -1) {
        if (buttonFocus >= 0 && buttonFocus != kWindowArea) {
            int32_t id = buttonFocus;
            DoButton(id, 0);
            if (buttonFocus == kButtonHide) {
                HideByPlayer();
                buttonFocus = kFocusHidden;
            }
        }
        ISelect::OnDecide();
        return;
    }
    const int32_t id = focus;
    PlayOkSound(kSoundChannel);
    DrawChoicePlate(id, 2);
    ISelect::OnDecide();
    if (id == kPrevPage || id == kNextPage) {
        ShowChoicePage(page + (id == kPrevPage ? -1 : 1));
        focus = -1;
        Update();
        focus = -1;
        return;
    }
    const std::vector<CHOICE_ENTRY>& choices = Choices();
    const size_t index = static_cast<size_t>(kPerPage * page + id);
    if (index >= choices.size()) return;
    result = SCRIPT_VALUE(choices[index].value + 1);
    running = 0;
}

void CNormalSelect::OnCancel() {
    // Whatever mode is on, a cancel runs the right-click action: skip and
    // auto mode go on past the choice as the continue settings keep them.
    if (RestoreHidden(0)) return ISelect::OnCancel();
    if (IsSkipForced()) {
        ISelect::OnCancel();
        screenManager_->ConfirmReturnToTitle(1, 1);
        return;
    }
    switch (GetConfigSystem()) {
        case 0:
            PlayCancelSound(kSoundChannel);
            HideByPlayer();
            break;
        case 1:
            screenManager_->OpenSettingsAtTopPage();
            break;
        case 2:
            SetConfigOneMes(GetConfigOneMes() ? 0 : 1);
            UpdateSkipButtons(0);
            break;
        case 3:
            SetConfigAutoRead(GetConfigAutoRead() ? 0 : 1);
            autoByte = GetConfigAutoRead() ? 1 : 0;
            RefreshButtons(0);
            RedrawFrame();
            break;
        case 4:
            if (GetFlagByte(4008) != 0) {
                if (uint32_t* status = Status()) *status &= ~CScreenManager::kStatusCaptured;
                screenManager_->RunSettings(3);
            } else {
                screenManager_->OpenSettingsAtTopPage();
            }
            break;
        case 5: {
            uint32_t* status = Status();
            if (status != nullptr && (*status & CScreenManager::kStatusCaptureWanted) != 0)
                screenManager_->RunSettings(2);
            else
                screenManager_->OpenSettingsAtTopPage();
            break;
        }
        default:
            break;
    }
    Update();
    ISelect::OnCancel();
}

void CNormalSelect::OpenBacklog() {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
    if (scriptManager_->log.CountUsed() > 0) {
        screenManager_->CaptureScreenOnce();
        screenManager_->RunSettings(4);
        screenManager_->ClearCaptured();
        Update();
    }
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
}

void CNormalSelect::OnBacklogKey() {
    if (RestoreHidden(kKeyBackspace)) return;
    OpenBacklog();
    WaitInputRelease(kKeyBackspace);
}

void CNormalSelect::OnWheel(int32_t wheel) {
    if (RestoreHidden(0) || wheel <= 0) {
        ISelect::OnWheel(wheel);
        return;
    }
    OpenBacklog();
}

std::vector<int32_t> CNormalSelect::WalkOrder() const {
    std::vector<int32_t> order;
    if (slots_[kPrevPage].shown) order.push_back(kPrevPage);
    for (int32_t k = 0; k < shownCount; ++k) order.push_back(k);
    if (slots_[kNextPage].shown) order.push_back(kNextPage);
    return order;
}

void CNormalSelect::MoveTo(int32_t id, uint32_t key) {
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(id));
    Update();
    WaitInputRepeat(key);
}

void CNormalSelect::Walk(int32_t step, uint32_t key) {
    if (RestoreHidden(key)) return;
    const std::vector<int32_t> order = WalkOrder();
    if (order.empty() || shownCount == 0) return;
    const bool up = step < 0;
    const auto it = std::find(order.begin(), order.end(), focus);
    if (it != order.end()) {
        const ptrdiff_t at = (it - order.begin()) + step;
        if (at >= 0 && at < static_cast<ptrdiff_t>(order.size())) return MoveTo(order[at], key);
        // Past the top of the list to the bar's last button, past the
        // bottom to its hide button.
        if ((up ? FocusUp(kButtonHide) : FocusHideButton(-1)) != -1) Update();
        WaitInputRepeat(key);
        return;
    }
    const bool fromBar = buttonFocus >= 0 && buttonFocus != kWindowArea;
    MoveTo(fromBar ? (up ? order.back() : order.front()) : (up ? shownCount - 1 : 0), key);
}

void CNormalSelect::OnUpKey() {
    Walk(-1, kKeyUp);
}

void CNormalSelect::OnDownKey() {
    Walk(+1, kKeyDown);
}

void CNormalSelect::StepAlong(int32_t step, uint32_t key) {
    if (RestoreHidden(key)) return;
    if (focus == -1 && buttonFocus >= 0 && buttonFocus != kWindowArea) {
        if ((step < 0 ? FocusPrev(buttonFocus) : FocusNext(buttonFocus)) != -1) Update();
        WaitInputRepeat(key);
        return;
    }
    if (shownCount > 0) MoveTo(0, key);
}

void CNormalSelect::OnLeftKey() {
    StepAlong(-1, kKeyLeft);
}

void CNormalSelect::OnRightKey() {
    StepAlong(+1, kKeyRight);
}

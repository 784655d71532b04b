/*
 * Runs the message window's button bar: the buttons, their help balloon and the hot spots the
 * pointer is matched against. The parts live in one process-wide record shared by every window of
 * the family. LoadParts counts a window in once and only the first window builds the parts;
 * UnloadParts counts it out and only the last frees them. GetButtonState derives each button's
 * state from flags, configuration and the fast-forward and skip state; DrawButton copies that
 * state's image, TrackHover follows the pointer and DoButton carries out a press. SceneSkip
 * restarts the script from a save that it writes and reads back.
 */
#include "ui/mes_button.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/file.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/font_dib.h"
#include "render/sprite.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "script/document_code.h"
#include "script/flag.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_save.h"
#include "script/lib/func_screen.h"
#include "script/lib/func_sound.h"
#include "script/lib/save_path.h"
#include "script/system_values.h"

namespace {

// Where a button stands on the 1920 x 1080 screen and where its normal
// image lies in the parts picture; the image of state s lies s x height
// below. Button 12's y is its offset below the window top.
struct BUTTON_PLACE {
    int32_t x, y, width, height, sourceX, sourceY;
};
// Indexed by button id. Button 0's image in state 2 lies at (0, 320 + 2 * 48) = (0, 416) of the
// parts picture. The entry at 12 has its y added to the window top; the entry at 13 is the lock
// button.
constexpr BUTTON_PLACE kButtons[CMesButton::kButtonCount] = {
    {176, 1016, 128, 48, 0, 320},     {304, 1016, 128, 48, 128, 320},
    {432, 1016, 128, 48, 256, 320},   {560, 1016, 128, 48, 384, 320},
    {688, 1016, 128, 48, 512, 320},   {816, 1016, 128, 48, 640, 320},
    {944, 1016, 128, 48, 1024, 320},  {1072, 1016, 128, 48, 1152, 320},
    {1200, 1016, 128, 48, 1280, 320}, {1328, 1016, 128, 48, 896, 320},
    {1456, 1016, 128, 48, 1408, 320}, {1584, 1016, 128, 48, 1536, 320},
    {1843, 34, 58, 58, 1797, 320},    {96, 1011, 75, 57, 1722, 320},
};
// The lock button's second set of images, shown while the window may be
// dragged.
constexpr int32_t kUnlockedSourceY = 491;

// Byte flags the bar reads.
constexpr uint32_t kFlagSkipForced = 4007, kFlagSaveExists = 4008, kFlagQuickSaveExists = 4009;

// The help text's strip, its first line's row in it and the text's metrics.
constexpr int32_t kHelpStripY = 996, kHelpStripWidth = 1280, kHelpStripHeight = 84;
constexpr int32_t kHelpTextY = 1020, kHelpNarrow = 13, kHelpWide = 26, kHelpLine = 26;
constexpr int32_t kHelpFontSize = 24;
constexpr uint32_t kHelpColour = 0x00FFFFFF;

// The balloon's pieces in the parts picture.
constexpr int32_t kCorner = 30, kTile = 26;
// The corners are 30 pixels square and the tiles 26 wide, so the left-corner, tile and
// right-corner pieces lie side by side, and the top, middle, bottom and tail rows start 30 apart.
constexpr int32_t kLeftX = 1044, kTileX = 1074, kRightX = 1104;
constexpr int32_t kTopY = 512, kMiddleY = 542, kBottomY = 572, kTailY = 602;

// The number of frames each button's slide takes in QueueSlide.
constexpr int32_t kSlideFrames = 12;
// The bar's sounds play on effect channel 2.
constexpr int32_t kEffectChannel = 2;

// Indexed by button id up to the hide button. The lock button's help is one of the two texts
// below, picked by the move setting.
const char* const kHelpTexts[CMesButton::kButtonHide + 1] = {
    "セーブします",
    "クイックセーブします",
    "ロードします",
    "クイックロードします",
    "文章の自動再生を開始します",
    "音声をループ再生します",
    "既読・未読両方スキップします",
    "既読文章をスキップします",
    "バックログを開きます",
    "環境設定を開きます",
    "タイトルへ戻ります",
    "ゲームを終了します",
    "メッセージウィンドウを\n非表示にします",
};
const char* const kLockHelp = "メッセージウィンドウを\nロックします";
const char* const kUnlockHelp = "メッセージウィンドウの\nロックを解除します";

// The parts every window of the family shares.
struct SHARED_PARTS {
    // How many windows have loaded the parts: the first load builds them and the last unload frees
    // them.
    int32_t uses = 0;
    CSprite* picture = nullptr;
    CSprite* buttons[CMesButton::kButtonCount] = {};  // 13 is the lock button
    CSprite* balloon = nullptr;
    // The help text is set here, off screen, then copied into the balloon:
    // the script's text layer may be too small to hold it (a choice's label
    // rows).
    std::unique_ptr<CSpriteLayer> helpText;
    // The help text's font, made by the first LoadParts in the document's language.
    std::unique_ptr<CFontDIB> font;
    // Holds one spot per button at its design place, then the window area. The hide button's spot
    // and the window area's spot are moved down by the window top.
    HotSpotList hotSpots;
};
SHARED_PARTS g_parts;

// Null for a null sprite or for one that is not a sprite layer, so the drawing below skips parts
// that were not made.
ILayer* LayerOf(CSprite* sprite) {
    auto* layer = dynamic_cast<CSpriteLayer*>(sprite);
    return layer != nullptr ? layer->GetLayer() : nullptr;
}

// A linear search by id; null when the list does not hold the id, as after the last UnloadParts.
HOTSPOT* FindSpot(int32_t id) {
    for (HOTSPOT& spot : g_parts.hotSpots)
        if (spot.id == static_cast<uint32_t>(id)) return &spot;
    return nullptr;
}

}  // namespace

CMesButton::CMesButton() = default;

// Gives up this window's share of the parts, freeing them when it is the last holder.
CMesButton::~CMesButton() {
    UnloadParts();
}

CSpriteLayer* CMesButton::GetPartsPicture() {
    return dynamic_cast<CSpriteLayer*>(g_parts.picture);
}

CSprite* CMesButton::GetButtonPart(int32_t id) {
    return id >= 0 && id < kButtonCount ? g_parts.buttons[id] : nullptr;
}

CSprite* CMesButton::GetBalloonPart() {
    return g_parts.balloon;
}

HotSpotList& CMesButton::GetSharedHotSpots() {
    return g_parts.hotSpots;
}

int32_t CMesButton::GetUseCount() {
    return g_parts.uses;
}

// loaded_ keeps one window from being counted twice. A later window returns 1 without checking the
// parts the first window built.
int32_t CMesButton::LoadParts() {
    if (loaded_) return 1;
    loaded_ = true;
    if (++g_parts.uses > 1) return 1;

    g_parts.picture = OpenLayerFile("message_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
    // Button places are in design pixels; only the hide button and the window area move with the
    // configured window top.
    const int32_t top = GetConfigMesWndPosY();
    g_parts.hotSpots.clear();
    for (int32_t id = 0; id < kButtonCount; ++id) {
        const BUTTON_PLACE& b = kButtons[id];
        const int32_t y = id == kButtonHide ? top + b.y : b.y;
        g_parts.buttons[id] = CreatePart(b.x, y, b.width, b.height, kButtonDepth, kPartKind, 0);
        if (id == kButtonLock)
            g_parts.balloon =
                CreatePart(0, 0, kBalloonWidth, kBalloonHeight, kBalloonDepth, kPartKind, 0);
        // The hot spots take the unshifted places; the two that follow the window top are moved
        // once the list is complete.
        g_parts.hotSpots.push_back(
            {static_cast<uint32_t>(id), {b.x, b.y, b.x + b.width, b.y + b.height}});
    }
    g_parts.hotSpots.push_back({static_cast<uint32_t>(kWindowArea), {0, 0, 1920, kWindowHeight}});

    g_parts.helpText = std::make_unique<CSpriteLayer>();
    g_parts.helpText->Create(0, 0, kHelpStripWidth, kHelpStripHeight, -1);
    g_parts.font = std::make_unique<CFontDIB>();
    bool made = false;
    // A font that throws while being made counts as not made, so the failure comes back as the 0
    // result rather than as an exception.
    try {
        made = g_parts.font->Create(GetFontFaceName(document_->language)) &&
               g_parts.font->SetFont(kHelpFontSize, kHelpFontSize) != 0;
    } catch (...) {
        made = false;
    }
    // Both ids were pushed above, so FindSpot finds them here.
    for (int32_t id : {static_cast<int32_t>(kWindowArea), static_cast<int32_t>(kButtonHide)}) {
        HOTSPOT* spot = FindSpot(id);
        spot->area.top += top;
        spot->area.bottom += top;
    }
    // Without its picture or its parts the bar cannot be shown: the window
    // reports it like a font that cannot be made.
    bool parts = g_parts.picture != nullptr && g_parts.balloon != nullptr;
    for (CSprite* part : g_parts.buttons) parts = parts && part != nullptr;
    // Even on 0 the parts stay counted and loaded_ stays set, so the window must still be
    // unloaded.
    return made && parts ? 1 : 0;
}

void CMesButton::UnloadParts() {
    if (!loaded_) return;
    loaded_ = false;
    // Only the last window to unload frees the parts; the count is clamped to 0 before they go.
    if (--g_parts.uses > 0) return;
    g_parts.uses = 0;
    g_parts.font.reset();
    g_parts.helpText.reset();
    FreePart(g_parts.picture);
    FreePart(g_parts.balloon);
    for (CSprite*& part : g_parts.buttons) FreePart(part);
    g_parts.hotSpots.clear();
}

// Flag byte 4007 also keeps saving and loading disabled in GetButtonState.
bool CMesButton::IsSkipForced() {
    return GetFlagByte(kFlagSkipForced) != 0;
}

bool CMesButton::CanSkip(int32_t message) {
    if (IsSkipForced() || GetConfigAllSkip()) return true;
    return IMesWnd::CanSkip(message);
}

void CMesButton::UpdateVoiceFlag() {
    PlayPageVoice(0);
}

void CMesButton::StopVoice() {
    StopPageVoice(0, 0);
}

bool CMesButton::ReplayVoice() {
    return IMesWnd::ReplayVoice();
}

// Returns -1, moving nothing, when the focus is already on the hide button.
int32_t CMesButton::FocusHideButton(int32_t id) {
    if (id == kButtonHide) return -1;
    WarpCursorToHotSpot(g_parts.hotSpots, kButtonHide);
    return kButtonHide;
}

// Up from nothing goes to the hide button, and from the hide button or the window area to exit.
// From any other spot there is nowhere to go and -1 comes back.
int32_t CMesButton::FocusUp(int32_t id) {
    int32_t to = -1;
    if (id == -1)
        to = kButtonHide;
    else if (id == kButtonHide || id == kWindowArea)
        to = kButtonExit;
    if (to != -1) WarpCursorToHotSpot(g_parts.hotSpots, static_cast<uint32_t>(to));
    return to;
}

int32_t CMesButton::FocusPrev(int32_t id) {
    return StepFocus(id, -1);
}

int32_t CMesButton::FocusNext(int32_t id) {
    return StepFocus(id, 1);
}

// From button 0 a step of -1 reaches the row's index 0, the lock button. From the last entry a
// step of 1 falls off the end and gives -1, as does any id not in the row, such as the hide
// button.
int32_t CMesButton::StepFocus(int32_t id, int32_t step) {
    // Along the row from the lock button on the left to exit on the right;
    // from nothing or the window area to the hide button.
    static constexpr int32_t kRow[] = {kButtonLock, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    constexpr int32_t kRowLength = static_cast<int32_t>(std::size(kRow));
    int32_t to = -1;
    if (id == -1 || id == kWindowArea) {
        to = kButtonHide;
    } else {
        const int32_t* at = std::find(std::begin(kRow), std::end(kRow), id);
        const int32_t next = static_cast<int32_t>(at - std::begin(kRow)) + step;
        if (at != std::end(kRow) && next >= 0 && next < kRowLength) to = kRow[next];
    }
    if (to != -1) WarpCursorToHotSpot(g_parts.hotSpots, static_cast<uint32_t>(to));
    return to;
}

// The flag is set whatever the keys; holding Ctrl only keeps the voice from starting.
void CMesButton::PlayPageVoice(int32_t channel) {
    pageVoiceFlag = PageVoiceCheck(channel) ? 1 : 0;
    if (IsInputDown(INPUT_CTRL)) return;
    if (pageVoiceFlag != 0) CFuncVoice(*document_).PlayPending(channel);
}

// When the call is not forced and the click-end setting is off, only channel 0's reservation is
// dropped, whatever channel is given.
void CMesButton::StopPageVoice(int32_t channel, int32_t force) {
    if (force == 0 && !GetConfigVoiceCickEnd()) {
        // The voice plays on; only its reservation goes.
        if (IWaveManager* first = VoiceChannel(0)) first->ClearPending();
        return;
    }
    if (VoiceChannel(channel) != nullptr) CFuncVoice(*document_).Stop(channel);
}

// Extra input 0 counts as fast-forward only while the system flag does not say the skip keys are
// ignored.
bool CMesButton::IsFastForward() {
    return viewObject_->GetExtraInput(0) != 0 && !TestSystemFlag(kSysFlagSkipKeysIgnored);
}

bool CMesButton::IsSkipping() {
    return skipMode != 0 && CanSkip(currentMessage);
}

void CMesButton::SkipReadOff() {
    SetConfigOneMes(0);
    skipMode = 0;
    viewObject_->extraInput[1] = 0;
}

bool CMesButton::HasBacklogText() {
    return GetLogEntryItems(0) != nullptr;
}

// Does nothing when the document has no effect channel 2.
void CMesButton::PlayEffect(const char* name) {
    if (document_->sound.effect.size() <= static_cast<size_t>(kEffectChannel)) return;
    CFuncEffect(*document_).Play(name, kEffectChannel, 1);
}

// False without a mouse, or when the pointer cannot be mapped to design coordinates.
bool CMesButton::PointerInDesign(int32_t& x, int32_t& y) {
    if (viewObject_->mouse == nullptr) return false;
    plat::Point pt{};
    viewObject_->mouse->GetCursorPos(pt);
    return WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y);
}

void CMesButton::DrawFrame() {
    RedrawFrame();
}

// A non-zero ignore keeps a running skip from disabling buttons, and for save and load it also
// overrides fast-forward; fast-forward still disables voice loop, backlog, settings, title, exit
// and lock. While reading is skipped, save reads disabled with ignore 0 but normal with ignore 1,
// if saving is allowed.
int32_t CMesButton::GetButtonState(int32_t id, int32_t ignore) {
    const bool fastForward = IsFastForward();
    const bool skipping = IsSkipping();
    const bool busy = !ignore && (fastForward || skipping);
    switch (id) {
        case kButtonSave:
        case kButtonQuickSave:
            if (busy || IsSkipForced() || !TestSystemFlag(kSysFlagTitleAllowed))
                return kStateDisabled;
            return kStateNormal;
        case kButtonLoad:
        case kButtonQuickLoad: {
            const uint32_t flag = id == kButtonLoad ? kFlagSaveExists : kFlagQuickSaveExists;
            if (busy || GetFlagByte(flag) == 0 || IsSkipForced()) return kStateDisabled;
            return kStateNormal;
        }
        case kButtonAuto:
        // Auto and skip-read are disabled only by fast-forward that the skip keys may drive,
        // whatever ignore says; otherwise their setting shows as on or normal.
        case kButtonSkipRead: {
            const bool on = id == kButtonAuto ? GetConfigAutoRead() : GetConfigOneMes();
            if (!TestSystemFlag(kSysFlagSkipKeysIgnored) && viewObject_->GetExtraInput(0) != 0)
                return kStateDisabled;
            return on ? kStateOn : kStateNormal;
        }
        case kButtonVoiceLoop:
            if (fastForward || (skipping && !ignore)) return kStateDisabled;
            return GetConfigVoiceLoop() ? kStateOn : kStateNormal;
        // Skip-all shows on during fast-forward and disabled while reading is skipped, whatever
        // ignore says.
        case kButtonSkipAll:
            if (fastForward) return kStateOn;
            return skipping ? kStateDisabled : kStateNormal;
        case kButtonBacklog:
            if (fastForward || (skipping && !ignore) || !HasBacklogText()) return kStateDisabled;
            return kStateNormal;
        case kButtonSettings:
        case kButtonTitle:
        case kButtonExit:
        case kButtonLock:
            if (fastForward || (skipping && !ignore)) return kStateDisabled;
            return kStateNormal;
        // The hide button and any other id are drawn normal.
        default:
            return kStateNormal;
    }
}

// The state picks the image row: the lock button in state 1 with the move setting off copies from
// y 491 + 57 = 548. Only a visible part with a non-zero redraw updates the frame; hovering there
// also shows the help unless it is withheld for that button.
void CMesButton::DrawButton(int32_t id, int32_t state, int32_t redraw) {
    if (id < 0 || id >= kButtonCount) return;
    CSprite* part = g_parts.buttons[id];
    ILayer* target = LayerOf(part);
    ILayer* sheet = LayerOf(g_parts.picture);
    if (target == nullptr || sheet == nullptr) return;
    const BUTTON_PLACE& b = kButtons[id];
    int32_t sourceY = b.sourceY;
    if (id == kButtonLock && !GetConfigMesWndIsMove()) sourceY = kUnlockedSourceY;
    {
        // The worker composes frames from the part: the copy is not to be
        // seen half made.
        CLockGuard render(RenderLock);
        target->BltCopy(0, 0, b.width, b.height, sheet, b.sourceX, sourceY + state * b.height, 1);
    }
    if (part->IsVisible() && redraw != 0) {
        if (state == kStateHover && id != helpWithheld_) ShowButtonHelp(id, 0);
        DrawFrame();
    }
}

// Draws every button with redraw 0, so no frame is made; the caller draws one afterwards.
void CMesButton::RefreshButtons(int32_t ignore) {
    for (int32_t id = 0; id < kButtonCount; ++id) DrawButton(id, GetButtonState(id, ignore), 0);
}

void CMesButton::UpdateSkipButtons(int32_t ignore) {
    skipMode = GetConfigOneMes() ? 1 : 0;
    RefreshButtons(ignore);
    DrawFrame();
}

// Returns the spot under the pointer, or -1. Leaving a button whose help was withheld lets that
// help show on the next hover. The old spot is drawn in its own state, and the new one as hover
// only when it is normal, so disabled and on buttons keep their look. Pointing at nothing or at
// the window area hides the help.
int32_t CMesButton::TrackHover(int32_t previous, int32_t ignore) {
    int32_t x = 0, y = 0;
    int32_t id = -1;
    if (PointerInDesign(x, y)) {
        const HOTSPOT* hit = FindHotSpotAt(g_parts.hotSpots, x, y);
        if (hit != nullptr) id = static_cast<int32_t>(hit->id);
    }
    if (id != helpWithheld_) helpWithheld_ = -1;
    if (id == previous) return id;
    if (previous != -1) DrawButton(previous, GetButtonState(previous, ignore), 1);
    if (id != -1) {
        const int32_t state = GetButtonState(id, ignore);
        DrawButton(id, state == kStateNormal ? kStateHover : state, 1);
    }
    if (id == -1 || id == kWindowArea) {
        ShowButtonHelp(-1, 1);
        DrawFrame();
    }
    return id;
}

void CMesButton::WaitDecideRelease() {
    for (uint32_t code : decideCodes) WaitInputRelease(code);
}

// Shows the on image until every decide input is released, then the normal one.
void CMesButton::PressLook(int32_t id) {
    DrawButton(id, kStateOn, 1);
    WaitDecideRelease();
    DrawButton(id, kStateNormal, 1);
}

// Ids outside 0 to 255 are left alone. A disabled button sets id to kButtonDisabled. Auto, and
// turning skip-all or skip-read on, set id to kAdvanceSkipped; every other press leaves id as it
// was.
void CMesButton::DoButton(int32_t& id, int32_t ignore) {
    if (id < 0 || id > 255) return;
    if (GetButtonState(id, ignore) == kStateDisabled) {
        id = kButtonDisabled;
        return;
    }
    auto hideHelp = [this] { ShowButtonHelp(-1, 1); };
    auto flushMouse = [this] {
        if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    };
    try {
        switch (id) {
            // The window is hidden while the save screen runs and shown again afterwards;
            // RunSaveLoad is given 2 here and 3 for loading.
            case kButtonSave:
                PlayOkSound(kEffectChannel);
                PressLook(id);
                hideHelp();
                Hide();
                screenManager_->ClearCaptured();
                screenManager_->CaptureScreenOnce();
                screenManager_->RunSaveLoad(2);
                Show();
                break;
            case kButtonQuickSave:
                PlayEffect("ses_003.wav");
                PressLook(id);
                hideHelp();
                screenManager_->ClearCaptured();
                screenManager_->CaptureScreenOnce();
                // A save that wrote nothing has said so; its help would
                // read as done.
                if (!screenManager_->QuickSave()) helpWithheld_ = id;
                RefreshButtons(ignore);
                DrawFrame();
                break;
            case kButtonLoad:
                PlayOkSound(kEffectChannel);
                PressLook(id);
                hideHelp();
                Hide();
                screenManager_->ClearCaptured();
                screenManager_->CaptureScreenOnce();
                screenManager_->ClearCaptured();
                screenManager_->RunSaveLoad(3);
                Show();
                break;
            case kButtonQuickLoad:
                PlayEffect("ses_004.wav");
                PressLook(id);
                hideHelp();
                screenManager_->ClearCaptured();
                screenManager_->CaptureScreenOnce();
                // Restarts from the loaded state by throwing; comes back only
                // when there is nothing to load it with.
                screenManager_->QuickLoad();
                break;
            case kButtonAuto:
                // Toggles auto reading and its copy; does nothing during fast-forward.
                if (IsFastForward()) break;
                PlayOkSound(kEffectChannel);
                if (!GetConfigAutoRead()) {
                    SetConfigAutoRead(1);
                    autoModeCopy = 1;
                    DrawButton(kButtonAuto, kStateOn, 1);
                } else {
                    SetConfigAutoRead(0);
                    autoModeCopy = 0;
                    DrawButton(kButtonAuto, kStateNormal, 1);
                }
                id = kAdvanceSkipped;
                break;
            case kButtonVoiceLoop:
                if (IsFastForward() || !g_parts.buttons[id]->IsVisible()) break;
                PlayOkSound(kEffectChannel);
                // Turning voice loop on also turns auto reading off and redraws the auto button.
                if (!GetConfigVoiceLoop()) {
                    DrawButton(id, kStateOn, 1);
                    WaitDecideRelease();
                    SetConfigVoiceLoop(1);
                    SetConfigAutoRead(0);
                    autoModeCopy = 0;
                    DrawButton(kButtonAuto, kStateNormal, 1);
                } else {
                    DrawButton(id, kStateNormal, 1);
                    WaitDecideRelease();
                    SetConfigVoiceLoop(0);
                    DrawButton(id, kStateNormal, 1);
                }
                break;
            case kButtonSkipAll:
                PlayOkSound(kEffectChannel);
                // During fast-forward, only an extra input 0 of exactly 1 is turned off; otherwise
                // the press does nothing beyond the sound.
                if (IsFastForward()) {
                    if (viewObject_->GetExtraInput(0) == 1) {
                        viewObject_->SetExtraInput(0);
                        WaitDecideRelease();
                        DrawButton(id, kStateNormal, 1);
                        RefreshButtons(ignore);
                        DrawFrame();
                    }
                } else {
                    DrawButton(id, kStateOn, 1);
                    WaitDecideRelease();
                    viewObject_->SetExtraInput(1);
                    RefreshButtons(ignore);
                    DrawFrame();
                    id = kAdvanceSkipped;
                }
                break;
            case kButtonSkipRead:
                if (IsFastForward()) break;
                PlayOkSound(kEffectChannel);
                if (!GetConfigOneMes()) {
                    DrawButton(id, kStateOn, 1);
                    SetConfigOneMes(1);
                    skipMode = 1;
                    RefreshButtons(ignore);
                    DrawFrame();
                    id = kAdvanceSkipped;
                } else {
                    DrawButton(id, kStateNormal, 1);
                    SetConfigOneMes(0);
                    skipMode = 0;
                    RefreshButtons(ignore);
                    DrawFrame();
                }
                break;
            case kButtonBacklog:
                // RunSettings is given 4 here; the screen is captured before the backlog opens and
                // cleared after it closes.
                if (!HasBacklogText()) break;
                PlayOkSound(kEffectChannel);
                PressLook(id);
                flushMouse();
                hideHelp();
                Hide();
                screenManager_->CaptureScreenOnce();
                screenManager_->RunSettings(4);
                screenManager_->ClearCaptured();
                Show();
                break;
            case kButtonSettings:
                PlayOkSound(kEffectChannel);
                PressLook(id);
                hideHelp();
                Hide();
                screenManager_->OpenSettingsAtTopPage();
                Show();
                break;
            case kButtonTitle:
                PlayOkSound(kEffectChannel);
                PressLook(id);
                hideHelp();
                flushMouse();
                screenManager_->ConfirmReturnToTitle(0, 1);
                break;
            case kButtonExit:
                PlayOkSound(kEffectChannel);
                PressLook(id);
                hideHelp();
                flushMouse();
                screenManager_->ConfirmExit();
                break;
            case kButtonHide:
                // The caller hides the window.
                if (!g_parts.buttons[id]->IsVisible()) break;
                PlayCancelSound(kEffectChannel);
                PressLook(id);
                break;
            case kButtonLock:
                PlayOkSound(kEffectChannel);
                DrawButton(id, kStateOn, 1);
                WaitDecideRelease();
                // Toggling the move setting makes the next DrawButton of the lock button pick its
                // other image set.
                SetConfigMesWndIsMove(GetConfigMesWndIsMove() ? 0 : 1);
                DrawButton(id, kStateNormal, 1);
                break;
            default:
                break;
        }
    } catch (tagDOCUMENT_CODE code) {
        // A back-to-title code from the title button sets the result to integer 1 and stops the
        // window before the code goes on; every code is thrown on.
        if (code == kDocBackToTitle && id == kButtonTitle) {
            result.type = kValueInteger;
            result.integer = 1;
            advanceCode = -1;
            running = 0;
        }
        throw;
    }
}

// Draws one character at a time into the strip, starting 24 rows down, and returns the widest line
// and 26 rows per line. The two-line lock help of eleven and then six wide characters gives width
// 286 and height 52. The sizes are worked out even when the strip or the font is missing. The draw
// style is system integer 29.
void CMesButton::DrawHelpText(const CStringUTF8& text, int32_t& width, int32_t& height) {
    ILayer* layer = g_parts.helpText ? g_parts.helpText->GetLayer() : nullptr;
    const uint32_t style = static_cast<uint32_t>(SystemInt(*variables_, 29));
    CStringUTF8 copy = text;
    const int count = copy.GetCharCount();
    int32_t x = 0, y = kHelpTextY - kHelpStripY, lines = 1;
    width = 0;
    for (int i = 0; i < count; ++i) {
        const std::string one = copy.GetCharAt(i);
        if (one == "\n") {
            x = 0;
            y += kHelpLine;
            ++lines;
            continue;
        }
        if (layer != nullptr && g_parts.font)
            g_parts.font->DrawText(CStringUTF8(one), x, y, kHelpColour, 0, layer, style);
        x += copy.IsWideChar(one) ? kHelpWide : kHelpNarrow;
        width = std::max(width, x);
    }
    height = kHelpLine * lines;
}

// The pieces are counted up. Width 286 takes 11 tiles, because 26 * 11 is not below 286, which
// puts the right corner at x 316. Height 52 takes two middle rows, at y 30 and 56, and the bottom
// row at 82. The text is laid inside the corners from the strip's row 24.
void CMesButton::BuildBalloon(int32_t id, int32_t width, int32_t height) {
    ILayer* balloon = LayerOf(g_parts.balloon);
    ILayer* sheet = LayerOf(g_parts.picture);
    if (balloon == nullptr || sheet == nullptr) return;
    ILayer* textLayer = g_parts.helpText ? g_parts.helpText->GetLayer() : nullptr;

    // One row of pieces: the left corner, tiles over the text's width and
    // the right corner after the last tile.
    auto row = [&](int32_t y, int32_t sourceY, int32_t h) {
        balloon->BltCopy(0, y, kCorner, h, sheet, kLeftX, sourceY, 1);
        int32_t x = kCorner;
        for (int32_t k = 0; kTile * k < width; ++k, x += kTile)
            balloon->BltCopy(x, y, kTile, h, sheet, kTileX, sourceY, 1);
        balloon->BltCopy(x, y, kCorner, h, sheet, kRightX, sourceY, 1);
    };
    CLockGuard render(RenderLock);
    row(0, kTopY, kCorner);
    for (int32_t k = 0; kTile * k < height; ++k) row(kCorner + kTile * k, kMiddleY, kTile);
    row(height + kCorner, kBottomY, kCorner);
    if (textLayer != nullptr)
        balloon->BltAlphaOver(kCorner, kCorner, width, height, textLayer, 0,
                              kHelpTextY - kHelpStripY, 255);

    // half is half the balloon's width counting both corners, so the balloon centres on its
    // button: for button 0 with width 156, half is 108 and x is 176 + 64 - 108 = 132. Exit's
    // balloon moves 30 left and its tail 30 right, so the tail stays 15 left of the button's
    // centre either way.
    const int32_t half = (width + 60) / 2;
    int32_t tailX, x, y;
    if (id == kButtonLock) {
        tailX = 50;
        x = kButtons[id].x - 30;
        y = kButtons[id].y - height - 60;
    } else if (id == kButtonHide) {
        const HOTSPOT* spot = FindSpot(id);
        tailX = width - 20;
        x = spot->area.left - width + 30;
        y = spot->area.top - height - 60;
    } else {
        const BUTTON_PLACE& b = kButtons[id];
        tailX = id == kButtonExit ? half + 15 : half - 15;
        x = b.x + b.width / 2 - half - (id == kButtonExit ? 30 : 0);
        y = b.y - height - 60;
    }
    // The tail covers part of the bottom row, so it is drawn after the rows.
    balloon->BltCopy(tailX, height + kCorner, kCorner, kCorner, sheet, kLeftX, kTailY, 1);
    g_parts.balloon->SetPosition(x, y);
}

// The strip and the balloon are cleared first, so a hidden balloon holds nothing. Help shows only
// while the bar is up (judged by the save button), help is enabled and the id is a button; -1 or
// the window area only hides it. Mode 1 uses Show; any other mode only sets the visible flag.
void CMesButton::ShowButtonHelp(int32_t id, int32_t mode) {
    CSprite* balloon = g_parts.balloon;
    if (balloon == nullptr) return;
    ILayer* textLayer = g_parts.helpText ? g_parts.helpText->GetLayer() : nullptr;
    {
        CLockGuard render(RenderLock);
        if (textLayer != nullptr)
            textLayer->SetAlphaRect(0, 0, kHelpStripWidth, kHelpStripHeight, 0);
        if (ILayer* layer = LayerOf(balloon))
            layer->FillRect(0, 0, kBalloonWidth, kBalloonHeight, 0, 1);
    }
    CSprite* first = g_parts.buttons[kButtonSave];
    if (first == nullptr || !first->IsVisible() || !GetConfigMesHelpEnable() || id < 0 ||
        id > kButtonLock) {
        balloon->Hide();
        return;
    }
    CStringUTF8 text;
    if (id == kButtonLock)
        text = GetConfigMesWndIsMove() ? kUnlockHelp : kLockHelp;
    else
        text = kHelpTexts[id];
    int32_t width = 0, height = 0;
    DrawHelpText(text, width, height);
    BuildBalloon(id, width, height);
    balloon->SetAlpha(255);
    if (mode == 1)
        balloon->Show();
    else
        balloon->SetVisibleFlag(1);
}

// Every button but hide moves straight between its row and kDesignHeight over 12 frames, fading
// between 0 and 255. Sliding in ends visible and sliding out ends hidden.
void CMesButton::QueueSlide(CSpriteAnime* anime, bool in) {
    for (int32_t id = 0; id < kButtonCount; ++id) {
        if (id == kButtonHide || g_parts.buttons[id] == nullptr) continue;
        const int32_t row = id == kButtonLock ? kLockRowY : kButtonRowY;
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, kSlideFrames);
        step.flags = kStepVisible | kStepMove | kStepFade;
        step.visibleAtEnd = in ? 1 : 0;
        step.moveStartX = step.moveEndX = kButtons[id].x;
        step.moveStartY = in ? kDesignHeight : row;
        step.moveEndY = in ? row : kDesignHeight;
        step.fadeStart = in ? 0 : 255;
        step.fadeEnd = in ? 255 : 0;
        g_parts.buttons[id]->PushAnimeStep(step);
        anime->AddSprite(g_parts.buttons[id]);
    }
}

// The states are drawn first. With an animation the buttons slide in only when the bar is hidden
// (judged by the save button), so a bar that is already up does not slide again.
void CMesButton::ShowButtons(CSpriteAnime* anime, int32_t flag) {
    RefreshButtons(flag);
    if (anime == nullptr) {
        for (CSprite* part : g_parts.buttons)
            if (part != nullptr) part->SetVisibleFlag(1);
        return;
    }
    CSprite* first = g_parts.buttons[kButtonSave];
    if (first != nullptr && !first->IsVisible()) QueueSlide(anime, true);
}

void CMesButton::HideButtons(CSpriteAnime* anime, int32_t flag) {
    if (anime == nullptr) {
        for (CSprite* part : g_parts.buttons)
            if (part != nullptr) part->SetVisibleFlag(0);
        return;
    }
    // With an animation and a non-zero flag, fast-forward leaves the buttons where they are.
    if (flag != 0 && IsFastForward()) return;
    QueueSlide(anime, false);
}

// Clears object 0's layer, turns scene skip and fast-forward off and fades. It then writes flags
// and save data to the scene-skip slot, reads them back and deletes both files. Finally it throws
// kDocRestore, leaving the saving-state flag set.
void CMesButton::SceneSkip() {
    if (CSpriteLayer* base = FindObject(0)) {
        CLockGuard render(RenderLock);
        if (ILayer* layer = base->GetLayer()) layer->FillRect(0, 0, 1920, 1080, 0, 1);
    }
    SetConfigSceneSkip(0);
    viewObject_->SetExtraInput(0);
    CFuncScreen(*document_, *document_).Fade(0);
    SetSystemFlag(kSysFlagSavingState);

    CFuncFlag flags(*document_);
    CFuncSave save(*document_);
    flags.ApplyLoaded(0, nullptr);
    const bool saved = flags.SaveFlagFile(kSceneSkipSlot, nullptr) != 0;
    save.RecordScriptPosition();
    const bool written =
        saved && save.WriteSaveDataTo(BuildSaveDataPath(*document_, kSceneSkipSlot));
    // The slot is read back only when both files were written; both files are deleted in either
    // case.
    if (written) {
        save.ReadSaveData(kSceneSkipSlot);
        flags.LoadFlagFile(kSceneSkipSlot, nullptr);
    }
    plat::DeleteFile(BuildFlagFilePath(*document_, kSceneSkipSlot).Str());
    plat::DeleteFile(BuildSaveDataPath(*document_, kSceneSkipSlot).Str());
    // Reading back a save that was not written would restart from an empty
    // state: the page is shown instead (the failure was reported).
    if (!written) {
        ClearSystemFlag(kSysFlagSavingState);
        return;
    }
    throw kDocRestore;
}

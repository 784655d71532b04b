/*
 * Runs a screen modally and gives screens their shared services. Run puts the screen on the screen
 * manager's active list and passes to RunUnlisted, which holds the input through COverScreen,
 * drives MainLoop and closes the screen. MainLoop alternates Update, the Ctrl and Shift hooks and
 * one handler from a fixed table with PumpFrame, and idles on the window system when nothing is
 * down. Handlers wait out presses with WaitInputRelease and WaitInputRepeat, which pump frames
 * themselves. The rest are thin calls into the document, its variable store, script manager,
 * picture file and render lock; Lock and Unlock keep a stack so each Unlock leaves only what its
 * Lock entered.
 */
#include "ui/select.h"

#include <algorithm>
#include <cmath>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/effect_wait.h"
#include "core/file.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/direct3d.h"
#include "render/layer_file.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"
#include "script/document_code.h"
#include "script/lib/func_sound.h"
#include "script/script_manager.h"

namespace {

// Restores scene skip and clears the mode bit however an attached run ends.
class ScriptCallMode {
public:
    // The scene-skip setting is saved before it is forced to 0, so the destructor restores the
    // value seen on entry; because this is scoped, a script that throws still gets both the bit
    // and the setting put back.
    ScriptCallMode(FLAG_OBJECT& store, uint32_t bit)
        : store_(store), bit_(bit), sceneSkip_(GetConfigSceneSkip()) {
        SetConfigSceneSkip(0);
        store_.SetSystemFlagBits(bit_);
    }
    ~ScriptCallMode() {
        store_.ClearSystemFlagBits(bit_);
        // Any nonzero saved setting comes back as 1, not as its exact value.
        SetConfigSceneSkip(sceneSkip_ ? 1 : 0);
    }
    ScriptCallMode(const ScriptCallMode&) = delete;
    ScriptCallMode& operator=(const ScriptCallMode&) = delete;

private:
    FLAG_OBJECT& store_;
    uint32_t bit_;
    bool sceneSkip_;
};

}  // namespace

// The script manager, variable store and layer archive are taken from the document once here;
// pictureFile_ is null when the document has no layer archive, which the picture loaders check.
ISelect::ISelect()
    : decideCodes{kKeyReturn, kKeyPadEnter, INPUT_LBUTTON, INPUT_DECIDE},
      cancelCodes{kKeyEscape, kKeyDelete, INPUT_RBUTTON, kKeyPad0, INPUT_CANCEL},
      document_(CVelmorDoc::GetInstance()),
      viewObject_(GetViewObject()),
      screenManager_(CScreenManager::GetInstance()),
      scriptManager_(&document_->Manager()),
      variables_(&document_->variables),
      pictureFile_(document_->layerArchive.get()) {}

ISelect::~ISelect() = default;

SCRIPT_VALUE& ISelect::Run(SCRIPT_VALUE& out) {
    screenManager_->AddActiveScreen(this);
    // Clearing the wheel counter keeps a turn made before the screen opened from reaching OnWheel
    // on the first pass.
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
    return RunUnlisted(out);
}

SCRIPT_VALUE& ISelect::RunUnlisted(SCRIPT_VALUE& out) {
    // The screen takes the input over from what runs below it.
    COverScreen over;
    // Only a tagDOCUMENT_CODE closes the screen on the way out; any other exception leaves without
    // Close. COverScreen is released on every path when the scope ends.
    try {
        MainLoop();
        Close();
    } catch (tagDOCUMENT_CODE) {
        Close();
        throw;
    }
    // The result is copied only after a normal exit from the loop.
    out = result;
    return out;
}

void ISelect::Close() {
    screenManager_->RemoveActiveScreen(this);
}

void ISelect::MainLoop() {
    Open();
    // With the latch set to 1 on entry, one pass is allowed: after the first pass reaches the end,
    // latchedPasses drops from 1 to 0 and the latch is cleared.
    if (latchedInput == 1) latchedPasses = 1;
    // The frame is pumped before the first pass, so a window already gone, or running already 0,
    // skips Update entirely.
    if (PumpFrame() != 0) {
        do {
            Update();
            if (running == 0) break;
            if (IsInputDown(INPUT_CTRL)) OnSkip();
            if (IsInputDown(INPUT_SHIFT)) OnShiftHeld();
            // Tested again because OnSkip or OnShiftHeld may have ended the screen; it then takes
            // no input handler.
            if (running == 0) break;
            // The idle wait happens only on a pass where no handler ran.
            if (!RunInputHandler() && !TestSystemFlag(kSysFlagNoIdleSleep))
                WaitApplicationMessages(IdleWait());
            // When latchedPasses is 0, the latch stays set until something else clears it.
            if (latchedInput != 0 && latchedPasses != 0 && --latchedPasses == 0) latchedInput = 0;
        } while (PumpFrame() != 0);
    }
    // Clicks left over from the loop are dropped so they do not reach whatever runs next; the 1 ms
    // yield is skipped while scene skip is on.
    if (!GetConfigSceneSkip()) plat::Sleep(1);
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
}

// Calls the handler of the first input that is down; false when none is.
bool ISelect::RunInputHandler() {
    // An alternative of 0 means the entry has only one code; code 0 itself is never tested as an
    // alternative.
    struct Entry {
        uint32_t code, alternative;
        void (ISelect::*handler)();
    };
    static const Entry kOrder[] = {
        {kKeyReturn, kKeyPadEnter, &ISelect::OnDecideKey},
        {kKeyEscape, kKeyPad0, &ISelect::OnCancelKey},
        {kKeyDelete, 0, &ISelect::OnDeleteKey},
        {kKeyBackspace, 0, &ISelect::OnBacklogKey},
        {kKeySpace, 0, &ISelect::OnSpaceKey},
        {kKeyTab, 0, &ISelect::OnTabKey},
        {kKeyHome, 0, &ISelect::OnHomeKey},
        {kKeyEnd, 0, &ISelect::OnEndKey},
        {kKeyPageUp, 0, &ISelect::OnPageUpKey},
        {kKeyPageDown, 0, &ISelect::OnPageDownKey},
        {kKeyUp, 0, &ISelect::OnUpKey},
        {kKeyDown, 0, &ISelect::OnDownKey},
        {kKeyLeft, 0, &ISelect::OnLeftKey},
        {kKeyRight, 0, &ISelect::OnRightKey},
        {INPUT_LBUTTON, 0, &ISelect::OnClick},
        {INPUT_RBUTTON, 0, &ISelect::OnRightClick},
        {INPUT_MBUTTON, 0, &ISelect::OnMiddleClick},
    };
    // Table order is the priority: the first entry whose code is down wins, and only one handler
    // runs per pass.
    for (const Entry& e : kOrder) {
        if (IsInputDown(e.code) || (e.alternative != 0 && IsInputDown(e.alternative))) {
            (this->*e.handler)();
            return true;
        }
    }
    // V ends the tests whether Ctrl is held or not.
    if (IsInputDown(kKeyV)) {
        if (IsInputDown(INPUT_CTRL)) OnCtrlVKey();
        return true;
    }
    const int32_t wheel = viewObject_->mouse != nullptr ? viewObject_->mouse->GetWheel() : 0;
    if (wheel != 0) {
        OnWheel(wheel);
        return true;
    }
    if (IsInputDown(INPUT_TOUCH_DRAG)) {
        OnPointerInput();
        return true;
    }
    return false;
}

int32_t ISelect::PumpFrame() {
    // When the pump fails (the window is gone), the yield and the system requests are skipped.
    // Otherwise the running flag is read after the requests, which may have changed it.
    if (!document_->PumpMessages()) return 0;
    plat::Sleep(0);
    document_->DispatchSystemRequests();
    return running;
}

// Both waits follow the press that the handler acted on until it is let go,
// and take no pass after the one with the release: a press made after it
// waits in the queue for the screen's next pass instead of being waited out
// here.
void ISelect::WaitInputRelease(uint32_t code) {
    viewObject_->ForgetPresses();
    while (IsInputDown(code)) {
        // A gone window ends the wait at once, with the input possibly still down.
        if (!document_->PumpMessages()) return;
        plat::Sleep(0);
        document_->DispatchSystemRequests();
    }
}

bool ISelect::WaitInputRepeat(uint32_t code) {
    // The deadline is taken before any pumping. For example, starting at 0xFFFFFF00 with 300 ms
    // wraps the deadline to 0x2C; at a later time of 0x30 the signed difference is 4, so the delay
    // counts as run out.
    const uint32_t deadline = plat::TimeGetTime() + repeatDelay;
    viewObject_->ForgetPresses();
    // An input that is already up returns false without pumping a frame.
    if (!IsInputDown(code)) return false;
    for (;;) {
        if (!document_->PumpMessages()) return true;
        plat::Sleep(0);
        document_->DispatchSystemRequests();
        // Wrap-safe: the clock is 32 bits of milliseconds.
        if (static_cast<int32_t>(plat::TimeGetTime() - deadline) >= 0) return true;
        if (!IsInputDown(code)) return false;
    }
}

void ISelect::OnDecide() {
    // The codes are waited on one after another, so a code pressed again while a later code is
    // being waited on is not waited out.
    for (uint32_t code : decideCodes) WaitInputRelease(code);
}

bool ISelect::IsDecideHeld() {
    for (uint32_t code : decideCodes) {
        // A code that is up returns false at once and the next code is tried; the first code still
        // down at its deadline answers true.
        if (WaitInputRepeat(code)) return true;
    }
    return false;
}

void ISelect::OnCancel() {
    for (uint32_t code : cancelCodes) WaitInputRelease(code);
}

void ISelect::OnWheel(int32_t) {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
}

void ISelect::PlayOkSound(int32_t channel) {
    CFuncEffect(*document_).Play(GetSettingString("/Config/Sound/OK", "ses_001.wav"), channel, 1);
}

void ISelect::PlayCancelSound(int32_t channel) {
    CFuncEffect(*document_)
        .Play(GetSettingString("/Config/Sound/Cancel", "ses_002.wav"), channel, 1);
}

void ISelect::MoveCursor(int32_t dx, int32_t dy) {
    // The sum is widened to 64 bits so an extreme dx cannot overflow before clamping. The range is
    // inclusive: 1900 + 50 gives 1920, which is kDesignWidth itself.
    cursorX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{cursorX} + dx, 0, kDesignWidth));
    cursorY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{cursorY} + dy, 0, kDesignHeight));
    int32_t wx = 0, wy = 0;
    // The stored cursor position changes even when there is no mouse or the viewport mapping
    // fails; only the pointer move is skipped.
    if (viewObject_->mouse != nullptr &&
        DesignToWindow(GetHotSpotViewport(), cursorX, cursorY, wx, wy))
        viewObject_->mouse->SetCursorPos(wx, wy);
}

int32_t ISelect::HitTest() {
    if (viewObject_->mouse == nullptr) return -1;
    plat::Point pt{};
    viewObject_->mouse->GetCursorPos(pt);
    int32_t x = 0, y = 0;
    // A failed mapping, for example a point outside the viewport, answers -1 just like no hot
    // spot.
    if (!WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y)) return -1;
    const HOTSPOT* hit = FindHotSpotAt(hotSpots, x, y);
    return hit != nullptr ? static_cast<int32_t>(hit->id) : -1;
}

void ISelect::PushValue(const SCRIPT_VALUE& value) {
    scriptManager_->Push(value);
}

void ISelect::PopValue(SCRIPT_VALUE& out) {
    out = scriptManager_->PopValue();
}

void ISelect::CallScript(const std::vector<uint8_t>& code) {
    document_->AttachScript(code);
}

int32_t ISelect::CallScriptResult(const std::vector<uint8_t>& code) {
    {
        // The inner scope ends the mode before the total is read, so the flag is cleared and scene
        // skip restored first. Zeroing before the run and after reading keeps stale totals from
        // leaking between calls.
        ScriptCallMode mode(*variables_, kSysFlagMeasureTotal);
        document_->measure.total = 0;
        document_->AttachScript(code);
    }
    const int32_t total = document_->measure.total;
    document_->measure.total = 0;
    return total;
}

void ISelect::CallScriptList(const std::vector<uint8_t>& code, std::vector<uint32_t>& out) {
    {
        ScriptCallMode mode(*variables_, kSysFlagMeasureLines);
        document_->measure.lines.clear();
        document_->AttachScript(code);
    }
    // The lines are copied out and then cleared, so the next list run starts empty.
    out.assign(document_->measure.lines.begin(), document_->measure.lines.end());
    document_->measure.lines.clear();
}

void ISelect::ReadArchiveFile(const CStringUTF8& name, std::vector<uint8_t>& out) {
    CArchiveManager* archive = document_->GetDataArchive();
    // With no data archive, a CString naming the entry is thrown.
    if (archive == nullptr)
        throw CString(MakeFormattedString("ファイルオープンエラー\n%s", name.c_str()));
    archive->OpenEntry(name);
    out.assign(archive->GetSize(), 0);
    // An empty entry leaves out empty and skips the read, but the entry is still closed.
    if (!out.empty()) archive->Read(out.data());
    archive->CloseEntry();
}

bool ISelect::TestSystemFlag(uint32_t mask) {
    return (variables_->SystemFlags() & mask) != 0;
}

void ISelect::SetSystemFlag(uint32_t mask) {
    variables_->SetSystemFlagBits(mask);
}

void ISelect::ClearSystemFlag(uint32_t mask) {
    variables_->ClearSystemFlagBits(mask);
}

uint8_t ISelect::GetFlagByte(uint32_t index) {
    return index < variables_->byteFlags.size() ? variables_->byteFlags[index] : 0;
}

void ISelect::SetFlagByte(uint32_t index, uint8_t value) {
    if (index < variables_->byteFlags.size()) variables_->byteFlags[index] = value;
}

bool ISelect::IsInputDown(uint32_t code) {
    // The latch value is passed as the view object's mode, so mouse codes answer from latched
    // clicks while it is set.
    return viewObject_->IsInputCode(code, static_cast<uint32_t>(latchedInput)) != 0;
}

CSprite* ISelect::CreatePart(int32_t x, int32_t y, int32_t width, int32_t height, int32_t priority,
                             int32_t kind, int32_t renderTarget) {
    return ::CreatePart(x, y, width, height, priority, kind, renderTarget);
}

CSprite* ISelect::CreateRectPart(ILayer* source, int32_t x, int32_t y, int32_t sourceX,
                                 int32_t sourceY, int32_t width, int32_t height, int32_t priority,
                                 int32_t renderTarget) {
    auto* texture = dynamic_cast<CTextureLayer*>(source);
    // A layer that is not a texture layer gives null. A null source passes on as a null texture.
    if (source != nullptr && texture == nullptr) return nullptr;
    auto sprite = std::make_unique<CSpriteTexture>();
    try {
        sprite->Create(texture, static_cast<float>(x), static_cast<float>(y),
                       RECT{sourceX, sourceY, sourceX + width, sourceY + height}, priority,
                       renderTarget);
    } catch (const CStringUTF8&) {
        // A CStringUTF8 thrown by Create releases the sprite, the unique_ptr deletes it, and the
        // caller gets null.
        sprite->Release();
        return nullptr;
    }
    // Ownership passes to the caller from here.
    return sprite.release();
}

CSprite* ISelect::OpenLayerFile(const CStringUTF8& name, CSprite* sprite, int32_t kind,
                                int32_t renderTarget, int32_t priority, RECT* rectOut, int32_t x,
                                int32_t y) {
    if (pictureFile_ == nullptr) return nullptr;
    return pictureFile_->LoadSpriteLayerPicture(name, sprite, kind, renderTarget, priority, rectOut,
                                                x, y, 0);
}

CSprite* ISelect::OpenLayerFileAlt(const CStringUTF8& name, CSprite* sprite, int32_t kind,
                                   int32_t renderTarget, int32_t priority, RECT* rectOut, int32_t x,
                                   int32_t y) {
    if (secondPictureFile == nullptr) return nullptr;
    return secondPictureFile->LoadSpriteLayerPicture(name, sprite, kind, renderTarget, priority,
                                                     rectOut, x, y, 0);
}

CSprite* ISelect::LoadPicture(const CStringUTF8& name, int32_t option) {
    if (pictureFile_ == nullptr) return nullptr;
    // A priority of -1 keeps the sprite out of the display list, and -1, -1 leaves it at its
    // stored place.
    return pictureFile_->LoadSpriteLayerPicture(name, nullptr, kLayerTexture, option, -1, nullptr,
                                                -1, -1, 0);
}

CSpriteLayer* ISelect::FindObject(int32_t number) {
    return document_->FindSpriteLayer(number);
}

void ISelect::Lock() {
    CDirect3DClass* device = FindDirect3DClass();
    // Whether the lock was taken is recorded per call, so the matching Unlock leaves only if this
    // level entered, even if the device state changes in between.
    const bool take = device != nullptr && device->HasDrawingObjects();
    if (take) RenderLock.Enter();
    locks_.push_back(take);
}

void ISelect::Unlock() {
    // An Unlock with no matching Lock does nothing.
    if (locks_.empty()) return;
    if (locks_.back()) RenderLock.Leave();
    locks_.pop_back();
}

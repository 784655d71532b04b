#include "ui/message_window.h"

#include <algorithm>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "platform/sync.h"
#include "render/font_dib.h"
#include "render/pronpt_anm.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "script/document_code.h"
#include "script/lib/func_onemes.h"
#include "script/lib/func_sound.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"

namespace {

// The prompt's cells in the parts picture: state 0 (the page's voice
// plays) and state 1 (waiting for a click), three cells each.
constexpr int32_t kPromptSheetX = 1664, kPromptVoiceY = 320, kPromptWaitY = 494;
constexpr int32_t kPromptCells = 3, kPromptFrames = 39, kPromptInterval = 150;
constexpr int32_t kHideButtonX = 1843;
constexpr int32_t kFadeFrames = 12;
constexpr int32_t kTaskInterval = 15;
constexpr uint32_t kSkipMask = 15, kFadeSkip = 0x72;

CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

void Free(CSpriteLayer*& part) {
    if (part == nullptr) return;
    part->Release();
    delete part;
    part = nullptr;
}

}  // namespace

int32_t CMesWnd::pageHasVoice = 0;

ILayer* CMesWnd::Pixels(CSpriteLayer* part) {
    return part != nullptr ? part->GetLayer() : nullptr;
}

CMesWnd::CMesWnd() {
    interval = kTaskInterval;
}

CMesWnd::~CMesWnd() {
    // The bar's parts go with the bar's destructor.
    FreeWindowParts();
}

void CMesWnd::FreeWindowParts() {
    promptAnime_.reset();  // leaves the task list
    promptSteps_.reset();
    nameFont_.reset();
    Free(prompt_);
    Free(frame_);
    Free(text_);
}

// ---- parts, colour and the text box --------------------------------------

int32_t CMesWnd::LoadParts() {
    if (CMesButton::LoadParts() == 0) return 0;
    if (frame_ != nullptr) return 1;
    // Texture sprites, like the button parts: they draw over every software
    // sprite, and a script's texture sprite of a lower priority stays under
    // them.
    prompt_ = AsLayer(
        CreatePart(kPromptX, kPromptY, kPromptSide, kPromptSide, kPromptDepth, kPartKind, 0));
    frame_ = AsLayer(CreatePart(0, 0, kWidth, kFrameHeight, kFrameDepth, kPartKind, 0));
    text_ = AsLayer(CreatePart(0, 0, kWidth, kTextHeight, kTextDepth, kPartKind, 0));
    nameFont_ = std::make_unique<CFontDIB>();
    if (prompt_ == nullptr || frame_ == nullptr || text_ == nullptr ||
        !nameFont_->Create(GetFontFaceName(document_->language))) {
        FreeWindowParts();
        return 0;
    }
    nameFont_->SetFont(kPlateGlyph, kPlateGlyph);
    promptSteps_ = std::make_unique<CPronptAnm>(Pixels(GetPartsPicture()), prompt_, Pixels(prompt_),
                                                kPromptSheetX, kPromptVoiceY, kPromptSheetX,
                                                kPromptWaitY, kPromptCells);
    promptAnime_ = std::make_unique<CSpriteAnime>(
        document_->TaskList(), static_cast<IWaitDocument*>(document_), viewObject_);
    promptAnime_->interval = kPromptInterval;
    promptAnime_->AddSprite(prompt_);
    windowTop = GetConfigMesWndPosY();
    // The parts are made hidden: the screen does not change, so no frame is
    // drawn for them.
    PaintWindowColor();
    return 1;
}

void CMesWnd::UnloadParts() {
    FreeWindowParts();
    CMesButton::UnloadParts();
}

void CMesWnd::ApplyWindowColor() {
    PaintWindowColor();
    DrawFrame();
}

void CMesWnd::PaintWindowColor() {
    // Single precision, truncated: the default 37 % gives 94.
    const auto byte = [](float fraction) { return static_cast<uint32_t>(fraction * 255.0f); };
    const uint32_t alpha = byte(GetConfigMesWndAlpha());
    const uint32_t colour = (byte(GetConfigMesWndRed()) & 0xFF) << 16 |
                            (byte(GetConfigMesWndGreen()) & 0xFF) << 8 |
                            (byte(GetConfigMesWndBlue()) & 0xFF);
    ILayer* pixels = Pixels(frame_);
    if (pixels == nullptr) return;
    {
        CLockGuard render(RenderLock);
        pixels->FillRect(0, 0, kWidth, kFrameHeight, colour, 1);
        // The frame picture over the colour, weighted by the opacity.
        if (ILayer* sheet = Pixels(GetPartsPicture()))
            pixels->BltOpacity(0, 0, kWidth, kFrameHeight, sheet, 0, 0,
                               255 - static_cast<int32_t>(std::min<uint32_t>(alpha, 255)), 1);
    }
}

void CMesWnd::RefreshWindow() {
    if (GetConfigSceneSkip()) return;
    SetSystemInt(*variables_, kSysLineStartX, kTextLeft);
    SetSystemInt(*variables_, kSysLineStartY, kTextTop);
    SetSystemInt(*variables_, kSysRightLimit, kTextRight);
    SetSystemInt(*variables_, kSysBottomLimit, kTextBottom);
    SetSystemInt(*variables_, kSysPenX, kTextLeft);
    SetSystemInt(*variables_, kSysPenY, kTextTop);
    SetSystemInt(*variables_, kSysTextLayer, kTextObject);
    StartFreshPage();
}

void CMesWnd::StartFreshPage() {
    originX = kTextLeft;
    originY = kTextTop;
    charIndex = -1;
    if (ILayer* layer = document_->TextLayer(kTextObject)) {
        CLockGuard render(RenderLock);
        layer->FillRect(0, 0, kWidth, kTextHeight, 0, 1);
    }
}

void CMesWnd::SetPartState(int32_t value) {
    CLockGuard render(RenderLock);
    if (text_ != nullptr) text_->SetVisibleFlag(value);
    if (frame_ != nullptr) frame_->SetVisibleFlag(value);
}

int32_t CMesWnd::GetState() {
    return frame_ != nullptr && frame_->IsVisible() ? 1 : 0;
}

void CMesWnd::ClearText() {
    if (ILayer* pixels = Pixels(text_)) {
        CLockGuard render(RenderLock);
        pixels->FillRect(0, 0, kWidth, kTextHeight, 0, 1);
    }
}

void CMesWnd::ForgetPage() {
    displaying = 0;
    clearOnOpen = 1;
    StartFreshPage();
    ClearText();
}

void CMesWnd::HideNow() {
    {
        CLockGuard render(RenderLock);
        if (text_ != nullptr) text_->SetVisibleFlag(0);
        if (frame_ != nullptr) frame_->SetVisibleFlag(0);
    }
    HideButtons(nullptr, 0);
    DrawFrame();
}

// ---- showing and hiding --------------------------------------------------

void CMesWnd::PlaceParts(int32_t top) {
    if (frame_ != nullptr) frame_->SetPosition(0, top);
    if (text_ != nullptr) text_->SetPosition(0, top);
    if (CSprite* hide = GetButtonPart(kButtonHide))
        hide->SetPosition(kHideButtonX, top + kHideButtonOffset);
    if (prompt_ != nullptr) prompt_->SetPosition(kPromptX, top + kPromptY);
}

void CMesWnd::ShowWindowParts(CSpriteAnime& anime) {
    CSprite* parts[] = {frame_, text_, GetButtonPart(kButtonHide)};
    CLockGuard render(RenderLock);
    PlaceParts(windowTop);
    for (CSprite* part : parts) {
        if (part == nullptr) continue;
        if (GetConfigSceneSkip()) {
            part->SetVisibleFlag(1);
            continue;
        }
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, kFadeFrames);
        step.flags = kStepFade | kStepVisible;
        step.fadeStart = 0;
        step.fadeEnd = 255;
        step.visibleAtEnd = 1;
        part->SetAlpha(0);
        part->SetVisibleFlag(1);
        part->PushAnimeStep(step);
        anime.AddSprite(part);
    }
}

void CMesWnd::Show() {
    if (GetConfigSceneSkip() || GetState() != 0) return;
    CSpriteAnime anime(document_->TaskList(), static_cast<IWaitDocument*>(document_), viewObject_);
    ShowWindowParts(anime);
    ShowButtons(&anime, 0);
    anime.Start(1, kFadeSkip, kSkipMask);
    // The prompt's animation ends by itself once it finds its sprite hidden
    // (Hide, a system screen over the page): a prompt that was running
    // starts again, shown and moving.
    if (promptRunning != 0) {
        StopPrompt();
        StartPrompt();
    }
}

void CMesWnd::Hide() {
    if (GetState() == 0) return;
    if (displaying != 0) CompletePage(1, 0);
    CSpriteAnime anime(document_->TaskList(), static_cast<IWaitDocument*>(document_), viewObject_);
    CSprite* parts[] = {frame_, text_, GetButtonPart(kButtonHide)};
    {
        CLockGuard render(RenderLock);
        if (prompt_ != nullptr) prompt_->SetVisibleFlag(0);
        for (CSprite* part : parts) {
            if (part == nullptr) continue;
            SPRITE_ANIME_STEP step;
            SpriteAnimeStep_Init(step, kFadeFrames);
            step.flags = kStepFade | kStepVisible;
            step.fadeStart = 255;
            step.fadeEnd = 0;
            step.visibleAtEnd = 0;
            part->PushAnimeStep(step);
            anime.AddSprite(part);
        }
    }
    HideButtons(&anime, 0);
    anime.Start(1, kFadeSkip, kSkipMask);
    {
        CLockGuard render(RenderLock);
        for (CSprite* part : parts)
            if (part != nullptr) part->SetVisibleFlag(0);
    }
    DrawFrame();
}

// ---- the page ---------------------------------------------------------------

SCRIPT_VALUE& CMesWnd::RunModal(SCRIPT_VALUE& out, int32_t runMode, int32_t message) {
    screenManager_->AddActiveScreen(this);
    FlushMouse();
    if (uint32_t* status = screenManager_->GetStatus()) {
        // Saving (and the thumbnail it takes) is allowed on this page.
        if (IsSkipForced())
            *status &= ~CScreenManager::kStatusCaptureWanted;
        else
            *status |= CScreenManager::kStatusCaptureWanted;
    }
    pageMode = runMode;
    return IMesWnd::RunModal(out, runMode, message);
}

void CMesWnd::Close() {
    ISelect::Close();
    CFuncOneMes(*document_).MarkRead(currentMessage);
    HideHelp();
    StopPrompt();
    if (uint32_t* status = screenManager_->GetStatus())
        *status &= ~(CScreenManager::kStatusCaptureWanted | CScreenManager::kStatusCaptured);
}

void CMesWnd::Open() {
    if (GetConfigSceneSkip()) {
        // A read page is passed over; an unread one ends the scene skip.
        if (IsSkipForced() || CFuncOneMes(*document_).IsRead(currentMessage) == 1) {
            running = 0;
            return;
        }
        sceneSkipStarted = 1;
        // Returns only when the scene could not be passed over; the page
        // is then shown as usual.
        SceneSkip();
    }
    running = 1;
    promptRunning = 0;
    dragging = 0;
    advanceCode = -1;
    windowTop = GetConfigMesWndPosY();
    skipMode = GetConfigOneMes() ? 1 : 0;
    autoModeCopy = GetConfigAutoRead() ? 1 : 0;
    timingWord = 0;
    pageHasVoice = 0;
    // The last page's voice flag would have the voice loop start this
    // page's voice before the page plays it.
    pageVoiceFlag = 0;
    savedPenX = Sys(kSysPenX);
    savedPenY = Sys(kSysPenY);
    if (clearOnOpen != 0) ClearText();

    RefreshButtons(0);
    const bool hasVoice = PageVoiceCheck(0);
    LOG_ENTRY* entry = NewestEntry();
    if (!IsSkipForced() && entry != nullptr) entry->shown = 1;
    OutputPage();
    viewObject_->extraInput[1] = 0;

    FetchPageText(page, entry);
    endIndex = page.count;
    if (charIndex == -1) charIndex = 0;
    kinsokuState_ = 0;

    const bool skipping = skipMode != 0 && CanSkip(currentMessage);
    const bool fastForward =
        !skipping && viewObject_->extraInput[0] != 0 && !TestSystemFlag(kSysFlagSkipKeysIgnored);
    uint32_t wait = 0;
    if (skipping || fastForward) {
        if (skipping)
            viewObject_->extraInput[1] = 1;
        else
            viewObject_->extraInput[0] = 1;
        displaying = 1;
        CompletePage(0, 1);
        Update();
    } else {
        for (uint32_t code : decideCodes) WaitInputRelease(code);
        for (uint32_t code : cancelCodes) WaitInputRelease(code);
        if (hasVoice) pageHasVoice = 1;
        wait = AutoWait(endIndex - charIndex, GetConfigAutoMesSpeed());
        const uint32_t now = plat::TimeGetTime();
        displaying = 1;
        timingWord = now + wait;
        charInterval = static_cast<int32_t>((1.0f - GetConfigMesWndSpeed()) * 150.0f);
        nextCharTime = now;
        penX = originX;
        penY = originY;
        // The page's voice starts before the first pass looks at it: auto
        // mode turns a voiced page once its voice has ended, and a voice
        // that has not started yet has not ended.
        UpdateVoiceFlag();
        Update();
        if (GetConfigMesWndSpeed() == 1.0f || !GetConfigMesWndShowSpeedEnable()) CompletePage(1, 1);
        if (IsVoicePlaying() && promptRunning == 0) StartPrompt();
    }
    if (entry != nullptr) CallScriptList(entry->replay, pageValues);
    nextSkipTime =
        plat::TimeGetTime() +
        static_cast<uint32_t>(static_cast<int32_t>((1.0f - GetConfigOneMesSpeed()) * 500.0f));
    latchedInput = skipping || IsFastForward() || (autoModeCopy == 1 && wait == 0) ? 1 : 0;
}

uint32_t CMesWnd::AutoWait(int32_t count, float speed) {
    const auto unit = static_cast<int32_t>((1.0 - static_cast<double>(speed)) * 250.0);
    if (unit == 0) return 0;
    return static_cast<uint32_t>((count - 1) / 2 * unit + 500);
}

void CMesWnd::Update() {
    int32_t px = cursorX, py = cursorY;
    PointerInDesign(px, py);
    int32_t changed = displaying != 0 ? RevealStep() : 0;

    const uint8_t autoRead = GetConfigAutoRead() ? 1 : 0;
    if (autoRead != autoModeCopy) {
        autoModeCopy = autoRead;
        RefreshButtons(0);
        advanceCode = kAdvanceSkipped;
        CompletePage(1, 1);
    }
    if ((GetConfigOneMes() ? 1 : 0) != skipMode) {
        UpdateSkipButtons(0);
        advanceCode = kAdvanceSkipped;
        CompletePage(0, 1);
        OnDecide();
        if (running == 0) return;
    }

    if (dragging != 0) {
        if ((IsInputDown(INPUT_LBUTTON) || IsInputDown(INPUT_TOUCH_DRAG)) &&
            !GetConfigMesWndIsMove()) {
            DragTo(py);
            return;
        }
        advanceCode = -1;
        dragging = 0;
        // A press and release without movement is a click.
        if (dragY == dragStartY) OnDecide();
        SetConfigMesWndPosY(windowTop);
        if (running == 0) return;
    }

    const uint32_t now = plat::TimeGetTime();
    const bool pastDeadline = static_cast<int32_t>(now - timingWord) >= 0;
    bool autoTaken = false;
    if (autoModeCopy == 1 && !IsFastForward() && !IsSkipping() && latchedInput == 0 &&
        GetState() != 0) {
        autoTaken = true;
        bool advance = false;
        if (pageHasVoice == 0)
            advance = displaying == 0 && pastDeadline;
        else if (!ReplayVoice())
            advance = !GetConfigAutoVoiceWait() || pastDeadline;
        if (advance) {
            advanceCode = kAdvanceSkipped;
            OnDecide();
            if (running == 0) return;
        }
    }
    // The voice loop plays the page's voice again whenever it has ended.
    // Without it, a voice the player has muted meanwhile (voices or its
    // speaker switched off) stops at once.
    if (!autoTaken && pageVoiceFlag != 0) {
        const bool playable = !GetPlayableVoiceName(pageVoiceName).IsEmpty();
        if (GetConfigVoiceLoop() && !IsSkipping()) {
            if (!ReplayVoice() && !IsInputDown(INPUT_CTRL) && playable)
                CFuncVoice(*document_).Play(pageVoiceName, 0, 1);
        } else if (!playable) {
            StopPageVoice(0, 1);
        }
    }

    if (promptRunning != 0 && promptSteps_) {
        const int32_t state = !ReplayVoice() || pageVoiceFlag == 0 ? 1 : 0;
        // Only the prompt's next cell changes: its own tick draws it.
        CDeclaredChanges declared;
        CLockGuard render(RenderLock);
        if (state != promptSteps_->GetState()) {
            promptSteps_->SetState(state);
            promptSteps_->SetCell(0);
            changed = 1;
        }
    }

    advanceCode = TrackHover(advanceCode, 0);
    // The prompt's animation task draws its own frames; a frame here only
    // when this pass changed the page or the prompt.
    if (changed != 0) DrawFrame();
}

uint32_t CMesWnd::IdleWait() {
    // A whole page waiting for the player changes by time only through its
    // voice (the voice loop, the prompt's look while the voice plays), which a
    // few frames' delay does not make audible or visible; input and frames to
    // show end the wait at once.
    uint32_t wait = displaying == 0 && autoModeCopy != 1 ? kIdleRest : CMesButton::IdleWait();
    const uint32_t now = plat::TimeGetTime();
    // Wrap-safe: the clock is 32 bits of milliseconds.
    auto dueIn = [now](uint32_t due) { return static_cast<int32_t>(due - now); };
    // A revealing page shows its next character on time: a character that is
    // due now still waits the pass's millisecond.
    if (displaying != 0 && !BelowBottom())
        wait = std::min(wait, static_cast<uint32_t>(std::max(dueIn(nextCharTime), 1)));
    if (autoModeCopy == 1 && dueIn(timingWord) > 0)
        wait = std::min(wait, static_cast<uint32_t>(dueIn(timingWord)));
    return wait;
}

void CMesWnd::EndPage() {
    StopVoice();
    switch (pageMode) {
        case 0:
            SetConfigVoiceLoop(0);
            WaitDecideRelease();
            RefreshWindow();
            clearOnOpen = 1;
            break;
        case 1:
            // The next page goes on where this one ended.
            SetSystemInt(*variables_, kSysPenX, savedPenX);
            SetSystemInt(*variables_, kSysPenY, savedPenY);
            charIndex -= 1;
            originX = savedPenX;
            originY = savedPenY;
            clearOnOpen = 0;
            break;
        case 2:
            WaitDecideRelease();
            RefreshWindow();
            clearOnOpen = 1;
            break;
        default:
            break;
    }
    scriptManager_->waitWord = 0;
    running = 0;
    WaitDecideRelease();
    advanceCode = -1;
}

// ---- the prompt ------------------------------------------------------------

void CMesWnd::StartPrompt() {
    if (!promptSteps_ || !promptAnime_ || prompt_ == nullptr) return;
    SPRITE_ANIME_STEP cells;
    SpriteAnimeStep_Init(cells, kPromptFrames);
    cells.flags = kStepUser;
    cells.userAnime = promptSteps_.get();
    SPRITE_ANIME_STEP loop;
    SpriteAnimeStep_Init(loop, 1);
    loop.flags = kStepLoop;
    loop.loopCount = -1;
    loop.loopTarget = -1;
    {
        CLockGuard render(RenderLock);
        promptSteps_->SetCell(0);
        promptSteps_->SetState(ReplayVoice() && pageVoiceFlag != 0 ? 0 : 1);
        prompt_->PushAnimeStep(cells);
        prompt_->PushAnimeStep(loop);
    }
    promptAnime_->Start(0, 0, kSkipMask);
    promptRunning = 1;
}

void CMesWnd::StopPrompt() {
    if (promptAnime_) promptAnime_->Stop();
    if (prompt_ != nullptr) {
        CLockGuard render(RenderLock);
        prompt_->SetVisibleFlag(0);
    }
    promptRunning = 0;
}

void CMesWnd::Tick() {
    // The window reveals on the main thread and never lists this task.
}

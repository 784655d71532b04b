#include "ui/message_window.h"

#include <algorithm>

#include "app/document.h"
#include "app/input.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/file.h"
#include "core/hotspot.h"
#include "platform/sync.h"
#include "render/font_dib.h"
#include "render/pronpt_anm.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "script/document_code.h"
#include "script/lib/draw_text.h"
#include "script/lib/func_onemes.h"
#include "script/lib/func_sound.h"
#include "script/lib/func_string.h"
#include "script/lib/kinsoku.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "ui/dialog.h"
#include "ui/message_text.h"
#include "ui/system_language.h"

namespace {

// The prompt's cells in the parts picture: state 0 (the page's voice
// plays) and state 1 (waiting for a click), three cells each.
constexpr int32_t kPromptSheetX = 1664, kPromptVoiceY = 320, kPromptWaitY = 494;
constexpr int32_t kPromptCells = 3, kPromptFrames = 39, kPromptInterval = 150;
constexpr int32_t kHideButtonX = 1843;
constexpr int32_t kFadeFrames = 12;
constexpr int32_t kTaskInterval = 15;
// The name plate: the text box and pen, the cell and the glyph size.
constexpr int32_t kPlateLeft = 220, kPlateTop = 80, kPlateRight = 1700, kPlateBottom = 208;
constexpr int32_t kPlateHalfCell = 20, kPlateLine = 40, kPlateGlyph = 38, kPlateMode = 3;

constexpr uint32_t kSkipMask = 15, kFadeSkip = 0x72;

bool IsPunctuation(uint32_t c) {
    return c == 0x3002 || c == 0x3001 || c == 0x30FB || c == 0x3000;  // 。、・ and the wide space
}

CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

void Free(CSpriteLayer*& part) {
    if (part == nullptr) return;
    part->Release();
    delete part;
    part = nullptr;
}

// The part's own pixels (the texture of a texture sprite).
ILayer* Pixels(CSpriteLayer* part) {
    return part != nullptr ? part->GetLayer() : nullptr;
}

}  // namespace

int32_t CMesWnd::pageHasVoice = 0;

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

// ---- the reveal -------------------------------------------------------------

LOG_ENTRY* CMesWnd::NewestEntry() {
    return scriptManager_->log.NewestRecorded();
}

void CMesWnd::FetchPageText(PAGE_TEXT& record, LOG_ENTRY* entry) {
    record = PAGE_TEXT();
    if (entry == nullptr) return;
    record.text = entry->text;
    record.languageId = entry->messageId;
    if (record.languageId == -1) {
        record.count = record.text.GetCharCount();
        return;
    }
    auto* language = dynamic_cast<CSystemLanguage*>(screenManager_->GetLanguage());
    std::vector<char16_t> units;
    CMessageText(*document_, language != nullptr ? &language->Holder() : nullptr,
                 document_->language)
        .GetLanguageTextUnits(record.languageId, units);
    record.units.assign(units.begin(), units.end());
    record.count = static_cast<int32_t>(record.units.size());
}

int32_t CMesWnd::Sys(uint32_t index) {
    return SystemInt(*variables_, index);
}

void CMesWnd::CopyCell(int32_t width) {
    ILayer* source = document_->TextLayer(Sys(kSysTextLayer));
    ILayer* pixels = Pixels(text_);
    if (source == nullptr || pixels == nullptr) return;
    CLockGuard render(RenderLock);
    pixels->BltCopy(penX, penY, width, Sys(kSysLineHeight), source, penX, penY, 1);
}

void CMesWnd::NewLine() {
    penY = WrapInt(int64_t{penY} + Sys(kSysLineHeight));
    penX = Sys(kSysLineStartX);
}

bool CMesWnd::BelowBottom() {
    return int64_t{penY} + Sys(kSysLineHeight) > Sys(kSysBottomLimit);
}

int32_t CMesWnd::RevealStep() {
    if (displaying == 0) return 0;
    const uint32_t now = plat::TimeGetTime();
    if (static_cast<int32_t>(now - nextCharTime) < 0) return 0;
    if (BelowBottom()) return 0;
    int32_t pause = 0;
    if (page.text.IsEmpty()) {
        if (document_->language == 1) {
            if (!RevealEscape()) {
                ++charIndex;
                const int32_t half = Sys(kSysGlyphWidth) / 2;
                CopyCell(half);
                penX = WrapInt(int64_t{penX} + half);
            }
        } else {
            RevealUnitCharacter();
        }
    } else {
        pause = RevealUtf8Character();
    }
    if (charIndex < endIndex - 1 && !BelowBottom()) {
        nextCharTime = now + static_cast<uint32_t>(charInterval + pause);
        return 1;
    }
    CompletePage(1, 1);
    return 1;
}

bool CMesWnd::RevealEscape() {
    const size_t at = static_cast<size_t>(std::max(charIndex, 0));
    if (at + 1 >= page.units.size() || page.units[at] != u'\\') return false;
    const char16_t next = page.units[at + 1];
    if (next != u'n' && next != u'i') return false;
    if (next == u'n') NewLine();
    charIndex += 2;
    return true;
}

int32_t CMesWnd::RevealUtf8Character() {
    const std::string one = page.text.GetCharAt(charIndex);
    if (one.empty()) return 0;
    ++charIndex;
    const int32_t cell = Sys(kSysCellWidth);
    if (!page.text.IsWideChar(one)) {
        if (one == "\n") {
            NewLine();
        } else {
            CopyCell(cell / 2);
            penX = WrapInt(int64_t{penX} + cell / 2);
        }
        return 0;
    }
    const uint32_t c = CodePointFromUtf16(Utf8ToWide(one));
    const int32_t pause = GetConfigMesWndKutoutenWait() && IsPunctuation(c) ? kPunctuationPause : 0;
    CheckKinsoku(c, penX, penY, cell, Sys(kSysLineHeight), Sys(kSysLineStartX), Sys(kSysRightLimit),
                 kinsokuState_, true);
    if (!BelowBottom()) {
        CopyCell(cell);
        penX = WrapInt(int64_t{penX} + cell);
    }
    return pause;
}

void CMesWnd::RevealUnitCharacter() {
    if (charIndex < 0 || static_cast<size_t>(charIndex) >= page.units.size()) {
        ++charIndex;
        return;
    }
    const char16_t unit = page.units[static_cast<size_t>(charIndex)];
    if (unit < 256 && RevealEscape()) return;
    ++charIndex;
    const int32_t cell = Sys(kSysCellWidth);
    if (unit < 256 || unit == 0x2014) {
        CopyCell(cell / 2);
        penX = WrapInt(int64_t{penX} + cell / 2);
        return;
    }
    CheckKinsokuAtLineEnd(unit, penX, penY, cell, Sys(kSysLineHeight), Sys(kSysLineStartX),
                          Sys(kSysRightLimit), kinsokuState_);
    if (!BelowBottom()) {
        CopyCell(cell);
        penX = WrapInt(int64_t{penX} + cell);
    }
}

void CMesWnd::CompletePage(int32_t startPrompt, int32_t redraw) {
    if (displaying != 0) {
        ILayer* source = document_->TextLayer(Sys(kSysTextLayer));
        ILayer* pixels = Pixels(text_);
        if (source != nullptr && pixels != nullptr) {
            CLockGuard render(RenderLock);
            pixels->BltCopy(0, 0, kWidth, kTextHeight, source, 0, 0, 1);
        }
        if (redraw != 0) DrawFrame();
    }
    displaying = 0;
    if (startPrompt != 0 && promptRunning == 0) StartPrompt();
}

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

void CMesWnd::OutputPage() {
    LOG_ENTRY* entry = NewestEntry();
    if (entry == nullptr || (entry->name.IsEmpty() && entry->nameMessageId == -1)) return;
    ILayer* target = document_->TextLayer(Sys(kSysTextLayer));

    // The plate is drawn with its own box and pen; the page's come back.
    constexpr uint32_t kSaved[] = {kSysLineStartX, kSysLineStartY, kSysRightLimit, kSysBottomLimit,
                                   kSysPenX,       kSysPenY,       kSysGlyphWidth, kSysFlags};
    SCRIPT_VALUE saved[std::size(kSaved)];
    for (size_t i = 0; i < std::size(kSaved); ++i) saved[i] = variables_->systemValues[kSaved[i]];
    ClearSystemFlag(kSysFlagRecord | kSysFlagEntryOpen);
    SetSystemInt(*variables_, kSysLineStartX, kPlateLeft);
    SetSystemInt(*variables_, kSysLineStartY, kPlateTop);
    SetSystemInt(*variables_, kSysRightLimit, kPlateRight);
    SetSystemInt(*variables_, kSysBottomLimit, kPlateBottom);

    tagDRAW_TEXT_PARAM record = MakeTextRecord(*variables_, entry->name);
    record.x = kPlateLeft;
    record.y = kPlateTop;
    record.halfCellWidth = kPlateHalfCell;
    record.cellHeight = kPlateLine;
    record.textColor = Sys(kSysTextColor);
    record.edgeColor = Sys(kSysEdgeColor);
    record.style = kPlateMode;
    record.lineStartX = kPlateLeft;
    record.lineStartY = kPlateTop;
    record.rightLimit = kPlateRight;
    record.bottomLimit = kPlateBottom;
    record.layer = Sys(kSysTextLayer);

    auto* language = dynamic_cast<CSystemLanguage*>(screenManager_->GetLanguage());
    CMessageText layout(*document_, language != nullptr ? &language->Holder() : nullptr,
                        document_->language);
    if (entry->nameMessageId == -1) {
        bool done = false;
        if (document_->language == 1) {
            tagDRAW_TEXT_PARAM words = record;
            layout.LayoutUtf8Text(words, kPlateGlyph);
            done = words.x != record.x;
        }
        if (!done && target != nullptr) {
            int32_t lineStart = 0;
            CFontDIB* font = nameFont_.get();
            CLockGuard render(RenderLock);
            CFuncString({font, font, font}, 0, lineStart, false).DrawText(record, target, font);
        }
    } else {
        SetSystemInt(*variables_, kSysPenX, kPlateLeft);
        SetSystemInt(*variables_, kSysPenY, kPlateTop);
        SetSystemInt(*variables_, kSysGlyphWidth, kPlateGlyph);
        layout.LayoutMessage(entry->nameMessageId);
    }

    for (size_t i = 0; i < std::size(kSaved); ++i) variables_->systemValues[kSaved[i]] = saved[i];
    ILayer* pixels = Pixels(text_);
    if (target != nullptr && pixels != nullptr) {
        CLockGuard render(RenderLock);
        pixels->BltCopy(0, kPlateTop, kWidth, kPlateLine, target, 0, kPlateTop, 1);
    }
}

// ---- input -----------------------------------------------------------------

void CMesWnd::FlushMouse() {
    if (IMouse* mouse = viewObject_->mouse) {
        mouse->ClearClicks();
        mouse->SetWheel(0);
    }
}

bool CMesWnd::CancelHeld() {
    return IsInputDown(kKeyEscape) || IsInputDown(kKeyPad0) || IsInputDown(INPUT_RBUTTON);
}

void CMesWnd::HideHelp() {
    ShowButtonHelp(-1, 1);
}

void CMesWnd::WaitDecideRelease() {
    for (uint32_t code : decideCodes) WaitInputRelease(code);
}

void CMesWnd::WaitCancelRelease() {
    for (uint32_t code : cancelCodes) WaitInputRelease(code);
}

void CMesWnd::SetAutoMode(bool on) {
    SetConfigAutoRead(on ? 1 : 0);
    autoModeCopy = on ? 1 : 0;
}

void CMesWnd::CaptureOnce() {
    screenManager_->CaptureScreenOnce();
}

void CMesWnd::StartDrag() {
    dragging = 1;
    int32_t x = cursorX, y = cursorY;
    PointerInDesign(x, y);
    dragX = dragStartX = x;
    dragY = dragStartY = y;
    windowTop = GetConfigMesWndPosY();
}

void CMesWnd::DragTo(int32_t y) {
    const int32_t top =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{windowTop} + y - dragY, kTopMin, kTopMax));
    const int32_t delta = top - windowTop;
    dragY = y;
    if (delta == 0) return;
    {
        CLockGuard render(RenderLock);
        PlaceParts(top);
    }
    for (HOTSPOT& spot : GetSharedHotSpots()) {
        if (spot.id != kWindowArea && spot.id != kButtonHide) continue;
        spot.area.top += delta;
        spot.area.bottom += delta;
    }
    windowTop = top;
    // The window follows the pointer on screen.
    DrawFrame();
}

void CMesWnd::OnPointerInput() {
    if (!GetConfigMesWndIsMove()) StartDrag();
}

void CMesWnd::OnDecideKey() {
    if (advanceCode == kWindowArea) advanceCode = -1;
    OnDecide();
}

void CMesWnd::OnSkip() {
    if (GetState() == 0) Show();
    CompletePage(0, 1);
    if (!TestSystemFlag(kSysFlagSkipKeysIgnored)) {
        advanceCode = kAdvanceSkipped;
        OnDecide();
    }
}

void CMesWnd::OnClick() {
    if (dragging != 0) return;
    if (displaying != 0 && advanceCode < 0) {
        CompletePage(1, 1);
        if (CancelHeld()) SkipReadOff();
        WaitDecideRelease();
        return;
    }
    if (GetState() == 0) {
        WaitDecideRelease();
        Show();
        advanceCode = -1;
        return;
    }
    if (IsFastForward() && viewObject_->extraInput[0] == 1) {
        viewObject_->extraInput[0] = 0;
        DrawButton(6, 0, 0);
        RefreshButtons(0);
        DrawFrame();
        latchedInput = 0;
        return;
    }
    if (autoModeCopy == 0) {
        if (advanceCode == kWindowArea)
            StartDrag();
        else
            OnDecide();
        return;
    }
    SetAutoMode(false);
    DrawButton(4, 0, 1);
}

void CMesWnd::OnDecide() {
    if (dragging != 0) return;
    if (displaying != 0) {
        CompletePage(1, 1);
        if (CancelHeld()) SkipReadOff();
        WaitDecideRelease();
        return;
    }
    if (GetState() == 0) {
        WaitDecideRelease();
        Show();
        advanceCode = -1;
        return;
    }
    if (advanceCode < 0) {
        // A player's advance also ends fast-forward or auto mode.
        if (advanceCode == -1) {
            if (IsFastForward() && viewObject_->extraInput[0] == 1) {
                viewObject_->extraInput[0] = 0;
                DrawButton(6, GetButtonState(6, 0), 1);
            } else if (autoModeCopy != 0) {
                SetAutoMode(false);
                DrawButton(4, GetButtonState(4, 0), 1);
            }
        }
        EndPage();
        return;
    }
    int32_t id = advanceCode;
    DoButton(id, 0);
    if (id == kButtonHide) {
        if (GetState() != 0) {
            CompletePage(1, 1);
            HideHelp();
            Hide();
            advanceCode = kAdvanceSkipped;
        }
    } else if (id < 0) {
        EndPage();
    } else {
        WaitDecideRelease();
        advanceCode = -1;
    }
}

void CMesWnd::Backlog() {
    HideHelp();
    Hide();
    CaptureOnce();
    screenManager_->RunSettings(4);
    screenManager_->ClearCaptured();
    Show();
}

void CMesWnd::OnWheel(int32_t wheel) {
    FlushMouse();
    if (wheel < 0) {
        advanceCode = kAdvanceSkipped;
        OnDecide();
        return;
    }
    if (HasBacklogText()) Backlog();
    FlushMouse();
}

void CMesWnd::OnBacklogKey() {
    if (GetState() != 0) {
        FlushMouse();
        if (HasBacklogText()) Backlog();
    } else {
        Show();
    }
    FlushMouse();
    if (!IsFastForward()) WaitInputRelease(kKeyBackspace);
}

void CMesWnd::OnAutoKey() {
    WaitInputRelease(INPUT_AUTO);
    SetAutoMode(!GetConfigAutoRead());
}

void CMesWnd::OnQuickSaveKey() {
    PlayEffect("ses_003.wav");
    WaitInputRelease(INPUT_QUICK_SAVE);
    screenManager_->ClearCaptured();
    CaptureOnce();
    if (ISystemScreens* screens = screenManager_->GetScreens()) screens->QuickSave();
}

void CMesWnd::OnQuickLoadKey() {
    CDialog dialog;
    const int32_t made = dialog.Create(4, 42);
    if (made == 1) {
        SCRIPT_VALUE answer;
        if (dialog.Run(answer).integer != 0) return;
    }
    PlayEffect("ses_004.wav");
    WaitInputRelease(INPUT_QUICK_LOAD);
    screenManager_->ClearCaptured();
    CaptureOnce();
    if (ISystemScreens* screens = screenManager_->GetScreens()) screens->QuickLoad();
}

void CMesWnd::OnConfigKey() {
    WaitInputRelease(INPUT_SETTINGS);
    FlushMouse();
    screenManager_->OpenSettingsAtTopPage();
    Show();
}

void CMesWnd::MoveFocus(int32_t target, uint32_t key) {
    (void)target;  // the pointer has moved; the hover test follows
    Update();
    if (!IsFastForward()) WaitInputRelease(key);
}

void CMesWnd::OnUpKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusHideButton(advanceCode), kKeyUp);
}

void CMesWnd::OnDownKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusUp(advanceCode), kKeyDown);
}

void CMesWnd::OnLeftKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusPrev(advanceCode), kKeyLeft);
}

void CMesWnd::OnRightKey() {
    if (GetState() == 0) return;
    MoveFocus(FocusNext(advanceCode), kKeyRight);
}

void CMesWnd::OnCancel() {
    if (IsSkipping() || autoModeCopy != 0 || IsFastForward()) {
        // A cancel only ends skip or auto mode.
        if (skipMode != 0) {
            SkipReadOff();
            RefreshButtons(0);
            advanceCode = -1;
        } else if (autoModeCopy != 0) {
            SetAutoMode(false);
            RefreshButtons(0);
        }
        latchedInput = 0;
        DrawFrame();
        // Let go first: a right button still down would run its usual action
        // on the next pass.
        WaitCancelRelease();
        return;
    }
    if (GetState() == 0) {
        WaitCancelRelease();
        Show();
        advanceCode = -1;
        return;
    }
    WaitCancelRelease();
    if (IsSkipForced()) {
        SceneEndDialog();
        return;
    }
    RightClickAction();
    WaitCancelRelease();
}

void CMesWnd::SceneEndDialog() {
    CDialog dialog;
    const int32_t made = dialog.Create(2, 200);
    int32_t answer = 0;
    if (made < 0) {
        ShowMessageBox(0, "シーン終了ダイアログの作成に失敗しました。\n強制的に終了します。");
    } else if (made == 1) {
        SCRIPT_VALUE value;
        answer = dialog.Run(value).integer;
    }
    if (answer != 0) return;
    result = SCRIPT_VALUE(1);
    advanceCode = -1;
    running = 0;
}

void CMesWnd::RightClickAction() {
    const int32_t action = GetConfigSystem();
    if (action < 0 || action > 5) return;
    HideHelp();
    const auto settings = [this] {
        FlushMouse();
        screenManager_->OpenSettingsAtTopPage();
        Show();
    };
    switch (action) {
        case 0:
            if (GetState() != 0) {
                CompletePage(1, 1);
                Hide();
                advanceCode = kAdvanceSkipped;
            }
            break;
        case 1:
            settings();
            break;
        case 2:
            if (skipMode == 0) {
                SetConfigOneMes(1);
                skipMode = 1;
                RefreshButtons(0);
                advanceCode = kAdvanceSkipped;
                OnDecide();
            } else {
                SkipReadOff();
                RefreshButtons(0);
                DrawFrame();
            }
            break;
        case 3:
            SetAutoMode(!GetConfigAutoRead());
            RefreshButtons(0);
            DrawFrame();
            break;
        case 4:
            if (GetFlagByte(4008) != 0) {
                screenManager_->ClearCaptured();
                screenManager_->RunSaveLoad(3);
                Show();
            } else {
                settings();
            }
            break;
        case 5: {
            const uint32_t* status = screenManager_->GetStatus();
            if (status != nullptr && (*status & CScreenManager::kStatusCaptureWanted) != 0) {
                screenManager_->RunSaveLoad(2);
                Show();
            } else {
                settings();
            }
            break;
        }
        default:
            break;
    }
}

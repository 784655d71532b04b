/*
 * Keeps the layers and font that every system screen shares in one global record with a hold
 * count, and gives the screens the steps they have in common: fading a built picture in from the
 * off-screen twins and out again, tab states, grid text, help lines, scroll thumbs and scroll-bar
 * drags. A visit runs BeginPageVisit, draws into the twins while offScreen is set, then
 * EndPageVisit, whose Show leads to FadeIn. FadeIn and FadeOut queue steps on the two View layers
 * and RunFade runs them to the end. After each fade the twins' pixel memory is given back, and
 * after a fade to the game every layer's, so the parts cost little between visits.
 */
#include "screens/system_parts.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/file.h"
#include "core/hotspot.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/font_dib.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"
#include "render/user_anime.h"
#include "script/flag.h"
#include "script/lib/func_sound.h"
#include "script/script_manager.h"

namespace {

// The parts every system screen shares, and the holds on them. Plain
// pointers: what the last release has not freed is left to the end of the
// process rather than freed after the font system and the display device
// have gone.
struct SHARED_PARTS {
    // Holds on the parts: 0 while they do not exist, 2 after the acquisition that makes them, one
    // more for each further acquisition.
    int32_t count = 0;
    CFontDIB* font = nullptr;
    CSpriteLayer* view = nullptr;
    CSpriteLayer* mask = nullptr;
    CSpriteLayer* viewImage = nullptr;
    CSpriteLayer* maskImage = nullptr;
    CSpriteLayer* background = nullptr;
};
SHARED_PARTS g_shared;

constexpr uint32_t kFlagSkipForced = 4007;
constexpr uint32_t kFlagSaveExists = 4008;
constexpr int32_t kBackgroundWidth = 1920, kBackgroundHeight = 1080;
constexpr int32_t kViewPriority = 111, kViewImagePriority = 112;

std::pair<int32_t, int32_t> DesignSize() {
    const auto [w, h] = GetScreenOriginalSize(false);
    return {w, h};
}

// visibleAtEnd follows the target opacity, so a fade to 0 leaves the layer hidden and a fade to
// 255 leaves it shown.
SPRITE_ANIME_STEP FadeStep(uint8_t from, uint8_t to) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, ISystemParts::kFadeFrames);
    step.flags = kStepVisible | kStepFade;
    step.fadeStart = from;
    step.fadeEnd = to;
    step.visibleAtEnd = to != 0 ? 1 : 0;
    return step;
}

// The step blends from `source` towards the layer's own picture over the whole w x h rectangle,
// opacity 0 to 255 over the fade's frames.
SPRITE_ANIME_STEP CrossFadeStep(CSprite* source, int32_t w, int32_t h) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, ISystemParts::kFadeFrames);
    step.flags = kStepCrossFade;
    step.crossFadeSource = source;
    step.crossFadeStart = 0;
    step.crossFadeEnd = 255;
    step.crossFadeRect = RECT{0, 0, w, h};
    return step;
}

// Copies the twin's w x h picture into the on-screen layer a band of rows at
// a time, each band's memory given back once it is copied.
void CopyAndRelease(CSpriteLayer* shown, CSpriteLayer* twin, int32_t w, int32_t h) {
    constexpr int32_t kBand = 64;
    for (int32_t y = 0; y < h; y += kBand) {
        // The last band is whatever is left: for h = 1080 that is sixteen bands of 64 rows and one
        // of 56.
        const int32_t rows = std::min(kBand, h - y);
        shown->BltCopy(0, y, w, rows, twin, 0, y, 1);
        ReleasePartRows(twin, y, y + rows);
    }
    ReleasePartPixels(twin);
}

// Starts the queued steps of the two on-screen layers on the animation and
// waits for them.
void RunFade(CSpriteAnime* anim) {
    std::unique_ptr<CSpriteAnime> local;
    // Without a caller's animation a local one is made; it lives until this function returns, so
    // the run must finish inside it.
    if (anim == nullptr) {
        local = MakeDocumentAnime();
        anim = local.get();
    }
    anim->AddSprite(g_shared.view);
    anim->AddSprite(g_shared.viewImage);
    // Both on-screen layers are always added, even when only one of them or neither has a step
    // queued.
    anim->Start(1, kStepSkipBits, kStepKeyMask);
}

}  // namespace

ISystemParts::ISystemParts() = default;

ISystemParts::~ISystemParts() {
    ISystemParts::ReleaseSharedParts();
}

CSpriteLayer* ISystemParts::ViewLayer() {
    return g_shared.view;
}
CSpriteLayer* ISystemParts::MaskLayer() {
    return g_shared.mask;
}
CSpriteLayer* ISystemParts::ViewImageLayer() {
    return g_shared.viewImage;
}
CSpriteLayer* ISystemParts::MaskImageLayer() {
    return g_shared.maskImage;
}
CSpriteLayer* ISystemParts::BackgroundCopy() {
    return g_shared.background;
}
CFontDIB* ISystemParts::SystemFont() {
    return g_shared.font;
}
int32_t ISystemParts::SharedCount() {
    return g_shared.count;
}

CSpriteLayer* ISystemParts::DrawLayer() const {
    // While a picture is being built off screen, drawing goes to the Mask twin; afterwards
    // straight to the View layer.
    return offScreen != 0 ? g_shared.mask : g_shared.view;
}

CSpriteLayer* ISystemParts::DrawImageLayer() const {
    return offScreen != 0 ? g_shared.maskImage : g_shared.viewImage;
}

int32_t ISystemParts::AcquireSharedParts() {
    // Every call counts itself first, so a call after the parts exist only adds a hold and answers
    // 1 at once.
    if (g_shared.count++ != 0) return 1;
    // A failed acquisition holds nothing: the next one tries again to make
    // what is missing instead of answering that the parts exist.
    const auto fail = [] {
        g_shared.count = 0;
        return 0;
    };
    try {
        // The font survives a failed earlier attempt and is only made when missing, so a retry
        // does not make it twice.
        if (g_shared.font == nullptr) {
            auto font = std::make_unique<CFontDIB>();
            if (!font->Create(GetFontFaceName(document_->language))) return fail();
            font->SetFont(kFontSize, kFontSize);
            g_shared.font = font.release();
        }
        const auto [w, h] = DesignSize();
        // A part that does not come back as a sprite layer is freed and reads as a failure.
        const auto make = [this](int32_t width, int32_t height, int32_t priority, int32_t kind) {
            CSprite* part = CreatePart(0, 0, width, height, priority, kind, 0);
            auto* layer = dynamic_cast<CSpriteLayer*>(part);
            if (layer == nullptr) FreePart(part);
            return layer;
        };
        struct PART {
            CSpriteLayer** slot;
            int32_t width, height, priority, kind;
        };
        // The two View layers are kind 2 with their screen priorities; the twins and the
        // background copy are kind 0 at priority -1.
        const PART parts[] = {
            {&g_shared.view, w, h, kViewPriority, 2},
            {&g_shared.mask, w, h, -1, 0},
            {&g_shared.viewImage, w, h, kViewImagePriority, 2},
            {&g_shared.maskImage, w, h, -1, 0},
            {&g_shared.background, kBackgroundWidth, kBackgroundHeight, -1, 0},
        };
        for (const PART& p : parts) {
            // Slots already filled by an earlier, partly failed attempt are kept; only empty ones
            // are made.
            if (*p.slot == nullptr) *p.slot = make(p.width, p.height, p.priority, p.kind);
            if (*p.slot == nullptr) return fail();
        }
        // The cross-fade from one screen to the next is blended as it is
        // drawn: no copy of the two screen-sized pictures it leaves.
        for (CSpriteLayer* shown : {g_shared.view, g_shared.viewImage})
            if (auto* texture = dynamic_cast<CSpriteTexture*>(shown))
                texture->SetCrossFadeWhenDrawn(true);
    } catch (const CStringUTF8& message) {
        // A string thrown while making the parts is reported on standard error, and the
        // acquisition fails as any other.
        const CStringUTF8 text = message;
        std::fprintf(stderr, "system screens: %s\n", text.GetBuffer());
        return fail();
    }
    // The first acquisition adds a second hold here, leaving the count at 2, so one release per
    // screen never brings it to 0 while the screens exist.
    ++g_shared.count;
    return 1;
}

void ISystemParts::ReleaseSharedParts() {
    const int32_t before = g_shared.count;
    // Releasing with no holds does nothing, so an extra release cannot drive the count below 0.
    if (before <= 0) return;
    g_shared.count = before - 1;
    // Only the release that takes the count from 1 to 0 frees the five layers and the font; every
    // other release only takes its hold away.
    if (before != 1) return;
    for (CSpriteLayer** part : {&g_shared.view, &g_shared.mask, &g_shared.viewImage,
                                &g_shared.maskImage, &g_shared.background}) {
        CSprite* sprite = *part;
        FreePart(sprite);
        *part = nullptr;
    }
    delete g_shared.font;
    g_shared.font = nullptr;
}

void ISystemParts::FadeIn(CSpriteAnime* anim) {
    CSpriteLayer* view = g_shared.view;
    CSpriteLayer* viewImage = g_shared.viewImage;
    const auto [w, h] = DesignSize();
    // Three cases: both twin and View Layer shown gives a cross-fade; View Layer hidden gives a
    // copy and a fade from 0; View Layer shown without the twin queues no step, and the run below
    // has nothing to play.
    if (g_shared.mask->IsVisible() != 0 && view->IsVisible() != 0) {
        // A picture is on screen: cross-fade from it to the new one.
        viewImage->PushAnimeStep(CrossFadeStep(g_shared.maskImage, w, h));
        view->PushAnimeStep(CrossFadeStep(g_shared.mask, w, h));
    } else if (view->IsVisible() == 0) {
        {
            // The copies and the flag changes are made under the render lock, so no frame is drawn
            // from a half-copied layer.
            CLockGuard render(RenderLock);
            // The fade does not read the twins: each band of rows copied
            // gives its memory back at once, so the picture is not held
            // twice while it is copied.
            CopyAndRelease(view, g_shared.mask, w, h);
            CopyAndRelease(viewImage, g_shared.maskImage, w, h);
            // Shown at opacity 0, so the animation ticks them from the start.
            for (CSpriteLayer* layer : {view, viewImage}) {
                layer->SetAlpha(0);
                layer->SetVisibleFlag(1);
            }
        }
        view->PushAnimeStep(FadeStep(0, 255));
        viewImage->PushAnimeStep(FadeStep(0, 255));
    }
    RunFade(anim);
    CLockGuard render(RenderLock);
    // The twins are hidden and their memory given back under the render lock once the fade has
    // finished.
    g_shared.maskImage->SetVisibleFlag(0);
    g_shared.mask->SetVisibleFlag(0);
    // The twins are read only by this fade, whose end leaves their picture
    // in the view layers; the next screen's first drawing fills them again
    // (its background over the whole mask layer, the mask image layer
    // cleared or drawn anew).
    ReleasePartPixels(g_shared.mask);
    ReleasePartPixels(g_shared.maskImage);
}

void ISystemParts::FadeOut(CSpriteAnime* anim) {
    // With keepView set no step is queued and the pixels are kept, so the next system screen's
    // FadeIn can cross-fade from the picture still on screen.
    if (keepView == 0) {
        g_shared.viewImage->PushAnimeStep(FadeStep(255, 0));
        g_shared.view->PushAnimeStep(FadeStep(255, 0));
    }
    RunFade(anim);
    // Only a fade-out that leaves the View layers to go hides them; their memory and that of the
    // twins and the background copy is given back.
    if (keepView != 0) return;
    CLockGuard render(RenderLock);
    for (CSpriteLayer* part : {g_shared.view, g_shared.mask, g_shared.viewImage, g_shared.maskImage,
                               g_shared.background})
        ReleasePartPixels(part);
}

void ISystemParts::PlaySystemSound(const CStringUTF8& name) {
    CFuncEffect(*document_).Play(name, kSoundChannel, 1);
}

int32_t ISystemParts::GetSwitchButtonState(int32_t item) {
    // Only the low byte counts: a whole button id such as 0xE02 is read as item 2.
    item %= 256;
    // Without a variable store large enough to hold the system flags, the save bit counts as
    // clear.
    const bool store = variables_ != nullptr && variables_->systemValues.size() > kSysFlags;
    const bool saveBit = store && (variables_->SystemFlags() & kSysFlagTitleAllowed) != 0;
    const bool skipForced = GetFlagByte(kFlagSkipForced) != 0;
    const auto current = [this, item] {
        return screenNumber == item ? kSwitchCurrent : kSwitchEnabled;
    };
    switch (item) {
        case kScreenSave:
            return skipForced || !saveBit ? kSwitchDisabled : current();
        case kScreenLoad:
            return skipForced || GetFlagByte(kFlagSaveExists) == 0 ? kSwitchDisabled : current();
        case kScreenBacklog:
            return !saveBit || scriptManager_->log.CountUsed() == 0 ? kSwitchDisabled : current();
        case kScreenTitle:
            // The title tab is never marked current, only enabled or disabled by the save bit.
            return saveBit ? kSwitchEnabled : kSwitchDisabled;
        default:
            return current();
    }
}

void ISystemParts::DrawSystemText(const CStringUTF8& text, ILayer* dest, uint32_t colour,
                                  int32_t size, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) {
    CFontDIB* font = g_shared.font;
    const int32_t half = size / 2;
    if (font == nullptr || dest == nullptr || half <= 0) return;
    font->SetFont(size, size);
    // Wrapping happens at the last whole half-cell: size 30 in a box 100 wide gives half 15 and a
    // wrap width of 90; size 25 in 1176 gives 1176 exactly.
    const int32_t wrapWidth = half * ((right - left) / half);
    CStringUTF8 walk = text;
    const int32_t count = walk.GetCharCount();

    // Walks the characters, calling place(character, x, y) for each one that
    // is drawn; returns the number of lines.
    const auto layout = [&](int32_t startY, const auto& place) {
        int32_t x = left, y = startY, lines = 1;
        for (int32_t i = 0; i < count; ++i) {
            const std::string ch = walk.GetCharAt(i);
            if (ch == "\n") {
                x = left;
                y += size;
                ++lines;
                continue;
            }
            const int32_t advance = IsWideCharacter(ch) ? size : half;
            // A character that would pass the wrap width starts the next line; "\n" does so
            // without being drawn.
            if (x - left + advance > wrapWidth) {
                x = left;
                y += size;
                ++lines;
            }
            place(ch, x, y);
            x += advance;
        }
        return lines;
    };
    // The first pass only counts the lines, so the second pass can start at the row that centres
    // them.
    const int32_t lines = layout(top, [](const std::string&, int32_t, int32_t) {});
    // The block of lines is centred in the box's height.
    const int32_t startY = top + (bottom - top - lines * size) / 2;
    const uint32_t style =
        variables_ != nullptr ? static_cast<uint32_t>(SystemInt(*variables_, kSysTextStyle)) : 0;
    layout(startY, [&](const std::string& ch, int32_t x, int32_t y) {
        font->DrawText(CStringUTF8(ch), x, y, colour, 0, dest, style);
    });
}

int32_t ISystemParts::SystemTextDepth(int32_t size) {
    CFontDIB* font = g_shared.font;
    // A size whose half is 0 or less, or no shared font, gives 0.
    if (font == nullptr || size / 2 <= 0) return 0;
    // Measured with a font of the same face, the shared one left as it is.
    CFontDIB probe;
    probe.Create(font->GetFaceName());
    probe.SetFont(size, size);
    // A drawn height no taller than the cell gives 0.
    return std::max(0, probe.GetDrawnHeight() - size);
}

void ISystemParts::DrawHelpLine(CSpriteLayer* work, const CStringUTF8& text) {
    constexpr int32_t kWidth = 1176, kHeight = 42, kX = 178, kY = 1011, kSize = 25;
    CSpriteLayer* dest = DrawImageLayer();
    if (work == nullptr || dest == nullptr) return;
    Lock();
    // Only the top 40 of the 42 rows are cleared before the text is drawn, while all 42 rows are
    // copied to the layer drawing goes to.
    work->ClearRect(0, 0, kWidth, kHeight - 2);
    if (!text.IsEmpty()) DrawSystemText(text, work, kHelpTextColour, kSize, 0, 0, kWidth, kHeight);
    dest->BltCopy(kX, kY, kWidth, kHeight, work, 0, 0, 1);
    Unlock();
}

void ISystemParts::BuildThumbPicture(CSpriteLayer* thumb, CSpriteLayer* parts, int32_t sheetX,
                                     int32_t capY, int32_t middleY, int32_t endY, int32_t height) {
    constexpr int32_t kWidth = 40, kCap = 20, kSlice = 74;
    if (thumb == nullptr || parts == nullptr) return;
    Lock();
    thumb->ClearAll();
    for (int32_t state = 0; state < 3; ++state) {
        const int32_t x = kWidth * state, sx = sheetX + kWidth * state;
        thumb->BltCopy(x, 0, kWidth, kCap, parts, sx, capY, 1);
        // Example: height 200 puts the top cap at rows 0 to 19, middle slices of 74, 74 and 12
        // rows at 20, 94 and 168, and the end cap at 180.
        for (int32_t y = kCap; y < height - kCap; y += kSlice) {
            const int32_t h = std::min(kSlice, height - kCap - y);
            thumb->BltCopy(x, y, kWidth, h, parts, sx, middleY, 1);
        }
        thumb->BltCopy(x, height - kCap, kWidth, kCap, parts, sx, endY, 1);
    }
    Unlock();
}

bool ISystemParts::PointerInDesign(int32_t& x, int32_t& y) {
    // With no mouse the call returns before writing x or y.
    if (viewObject_->mouse == nullptr) return false;
    plat::Point pt{};
    viewObject_->mouse->GetCursorPos(pt);
    return WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y);
}

bool ISystemParts::DecideDown() {
    for (uint32_t code : decideCodes)
        if (IsInputDown(code)) return true;
    return false;
}

bool ISystemParts::DecideOrPointerDown() {
    return DecideDown() || IsInputDown(INPUT_TOUCH_DRAG);
}

void ISystemParts::BeginPageVisit(int32_t screen, const CStringUTF8& background) {
    // Clicks left from the screen before are flushed, so they do not act on the new page.
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    running = 1;
    keepView = 0;
    screenNumber = screen;
    offScreen = 1;
    OpenLayerFile(background, MaskLayer(), 0, 0, -1, nullptr, 0, 0);
    if (CSpriteLayer* copy = BackgroundCopy()) {
        Lock();
        // The background copy keeps a clean picture of the background, so regions can be restored
        // from it before they are redrawn.
        copy->BltCopy(0, 0, kBackgroundWidth, kBackgroundHeight, MaskLayer(), 0, 0, 1);
        Unlock();
    }
}

void ISystemParts::EndPageVisit() {
    Lock();
    // The twins are shown before Show, so FadeIn finds the Mask Layer visible and cross-fades when
    // a picture is still on screen.
    MaskImageLayer()->SetVisibleFlag(1);
    MaskLayer()->SetVisibleFlag(1);
    Unlock();
    Show();
    // The off-screen flag is cleared only after the fade has run, so drawing from then on goes
    // straight to the View layers.
    offScreen = 0;
}

void ISystemParts::DragScrollBar(int32_t& scroll, int32_t maximum, int32_t trackTop,
                                 int32_t thumbHeight, int32_t step,
                                 const std::function<void()>& scrolled) {
    int32_t x = 0, lastY = 0;
    PointerInDesign(x, lastY);
    uint32_t lastKeyMove = plat::TimeGetTime();
    while (DecideOrPointerDown() && PumpFrame() != 0) {
        // y starts at lastY, so a pass without a mouse, where PointerInDesign writes nothing,
        // counts as no movement.
        int32_t y = lastY;
        PointerInDesign(x, y);
        const int32_t thumbTop = trackTop + scroll;
        int32_t next = scroll;
        // Example: trackTop 100, scroll 50 and thumbHeight 80 put the thumb on rows 150 to 230;
        // the pointer at row 140 with step 20 gives scroll 30, and the pointer on the thumb moving
        // 5 rows down gives 55.
        if (y < thumbTop) {
            next -= step;
        } else if (y > thumbTop + thumbHeight) {
            next += step;
        } else {
            next += y - lastY;
        }
        lastY = y;
        // The new position is clamped to 0 to `maximum`, and `scrolled` runs only when the
        // position really changes.
        next = std::clamp(next, 0, maximum);
        if (next != scroll) {
            scroll = next;
            scrolled();
        }
        // A held arrow key moves the pointer while dragging.
        const uint32_t now = plat::TimeGetTime();
        // The signed difference keeps the 50 ms pacing right when the millisecond counter wraps.
        if (static_cast<int32_t>(now - lastKeyMove) >= 50) {
            if (IsInputDown(kKeyDown)) {
                MoveCursor(0, 10);
                lastKeyMove = now;
            } else if (IsInputDown(kKeyUp)) {
                MoveCursor(0, -10);
                lastKeyMove = now;
            }
        }
        plat::Sleep(1);
    }
}

/*
 * Runs the libraries that act on the whole screen: font sizes, the mouse, the fade sprite, the
 * shake of base layer 0 and movies. Each Execute pops its sub-command first and then only the
 * arguments that sub-command takes, so the script stack stays balanced even when a device is
 * missing; queries still push a value then. The fade and the shake hold RenderLock only while they
 * change a sprite, and release it before they run a step or wait.
 */
#include "script/lib/func_screen.h"

#include <algorithm>
#include <cmath>

#include "core/effect_wait.h"
#include "core/startup_clock.h"
#include "platform/sync.h"
#include "render/dib.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"
#include "render/sprite_layer_map.h"
#include "render/sprite_manager.h"
#include "render/user_anime.h"
#include "script/lib/draw_text.h"
#include "script/lib/screen_services.h"
#include "script/lib/script_document.h"

namespace {

constexpr uint32_t kSkipBitsWaited = 0x72;
constexpr uint32_t kKeyMaskWaited = 15;
// The time the shaken layer is held before Execute returns.
constexpr uint32_t kShakeMs = 28;

// trunc(v + 0.5) as an integer; a value beyond the integer range stops at
// its end, one that is no number at all gives 0.
int32_t RoundToInt(double v) {
    // For example, 2.5 becomes 3.0 and gives 3, while -2.5 becomes -2.0 and gives -2, since trunc
    // goes toward zero. NaN fails both compares and gives 0.
    v += 0.5;
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    return static_cast<int32_t>(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

void CFuncFont::Execute(CScript&) {
    const int32_t sub = PopInt();
    // Only sub-commands 0 and 1 exist; any other pops nothing more.
    if (sub != 0 && sub != 1) return;
    const int32_t a = PopInt();
    const int32_t b = PopInt();
    // A cell outside what a layer can hold makes no font.
    if (a < 0 || b < 0 || a > CDIB::kMaxLayerSide || b > CDIB::kMaxLayerSide) {
        ReportError(MakeFormattedString("フォントサイズ %d x %d は範囲外です", a, b));
        return;
    }
    // Sub-command 0: the fifth, first, second and third fonts; 1: the fourth.
    static constexpr int32_t kText[] = {4, 0, 1, 2};
    static constexpr int32_t kVertical[] = {3};
    auto apply = [&](const int32_t* which, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            CFontDIB* font = screen_.Font(which[i]);
            // A missing font is reported and the remaining fonts are still set.
            if (font == nullptr) {
                ReportError(MakeFormattedString("Font %d is not available", which[i] + 1));
                continue;
            }
            font->SetFont(a, b);
        }
    };
    if (sub == 0)
        apply(kText, std::size(kText));
    else
        apply(kVertical, std::size(kVertical));
}

void CFuncMouse::Execute(CScript&) {
    const int32_t sub = PopInt();
    int32_t a = 0, b = 0;
    // Only sub-commands 3 and 5 take arguments. They are popped before the mouse is looked up, so
    // a missing mouse leaves none on the stack.
    if (sub == 3) {
        a = PopInt();
        b = PopInt();
    } else if (sub == 5) {
        a = PopInt();
    }
    if (sub < 0 || sub > 5) return;
    IScriptMouse* mouse = screen_.Mouse();
    if (mouse == nullptr) {
        ReportError("The mouse is not available");
        // Sub-command 4 still pushes 0, so the script's later pop finds a value.
        if (sub == 4) PushInt(0);
        return;
    }
    const SCREEN_PLACEMENT p = screen_.ScreenPlacement();
    switch (sub) {
        case 0:
            mouse->ShowCursor();
            break;
        case 1:
            mouse->HideCursor();
            break;
        case 2: {
            int32_t x = 0, y = 0;
            mouse->GetCursorPos(x, y);
            // Window to script coordinates: x = 110, left = 10 and scaleX = 0.5 give (110 - 10) *
            // 0.5 = 50.
            SetSystemInt(store_, kSysMouseX,
                         RoundToInt((static_cast<double>(x) - p.left) * p.scaleX));
            SetSystemInt(store_, kSysMouseY,
                         RoundToInt((static_cast<double>(y) - p.top) * p.scaleY));
            break;
        }
        case 3:
            // The inverse: a = 50 with scaleX = 0.5 and left = 10 gives 50 / 0.5 + 10 = 110.
            mouse->SetCursorPos(RoundToInt(a / static_cast<double>(p.scaleX) + p.left),
                                RoundToInt(b / static_cast<double>(p.scaleY) + p.top));
            break;
        case 4:
            PushInt(mouse->GetWheel());
            break;
        case 5:
            mouse->SetWheel(a);
            break;
    }
}

void CFuncScreen::Execute(CScript&) {
    const int32_t sub = PopInt();
    int32_t a[3] = {};
    // Arguments per sub-command: 0 takes 2, 1 takes 1, 2 takes 3, 3 takes 2 and 4 takes none. The
    // range is checked before the table is indexed.
    static constexpr int kArguments[] = {2, 1, 3, 2, 0};
    if (sub < 0 || sub > 4) return;
    for (int i = 0; i < kArguments[sub]; ++i) a[i] = PopInt();
    CSpriteLayer* fade = screen_.FadeSprite();
    if (sub == 4) {
        // The query answers even under scene skip; without a fade sprite it gives 0.
        PushInt(fade != nullptr && fade->IsVisible() != 0 ? 1 : 0);
        return;
    }
    // Under scene skip the arguments are consumed and nothing is drawn.
    if (doc_.IsSceneSkip()) return;
    if (fade == nullptr) {
        ReportError("The fade sprite is not available");
        return;
    }
    switch (sub) {
        case 0:
            ShowSpriteFadeIn(fade, a[0], std::max(a[1], 0));
            break;
        case 1:
            FadeOutFadeSprite(std::max(a[0], 0));
            break;
        case 2:
            ShowSpriteEffect(fade, a[0], a[1], a[2]);
            break;
        case 3:
            TransitionFadeSprite(a[0], a[1]);
            break;
    }
}

void CFuncScreen::Fade(int32_t time) {
    if (doc_.IsSceneSkip() || screen_.FadeSprite() == nullptr) return;
    FadeOutFadeSprite(std::max(time, 0));
}

namespace {

// Shows the fade sprite opaque, runs the step on it and hides it; nothing when
// the fade sprite is not shown.
void TakeAwayFadeSprite(CSpriteLayer& fade, const SPRITE_ANIME_STEP& step) {
    {
        // Checked and made opaque under the lock. The lock is dropped before RunSpriteStep, which
        // waits, and taken again only to hide the sprite.
        CLockGuard render(RenderLock);
        if (fade.IsVisible() == 0) return;
        // Alpha is set to 255, so the step starts from opaque whatever alpha the sprite had
        // before.
        fade.SetAlpha(255);
        fade.SetVisibleFlag(1);
    }
    RunSpriteStep(&fade, step);
    CLockGuard render(RenderLock);
    fade.SetVisibleFlag(0);
}

}  // namespace

void CFuncScreen::FadeOutFadeSprite(int32_t frames) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, frames);
    // The fade step runs the alpha from 255 to 0 over the frames.
    step.flags = kStepFade;
    step.fadeStart = 255;
    step.fadeEnd = 0;
    TakeAwayFadeSprite(*screen_.FadeSprite(), step);
}

void CFuncScreen::TransitionFadeSprite(int32_t effect, int32_t frames) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, frames);
    step.flags = kStepMask;
    // A mask step with the effect number as its mask frame, which leaves the sprite hidden at the
    // end.
    step.maskVisibleAtEnd = 0;
    step.maskFrame = effect;
    TakeAwayFadeSprite(*screen_.FadeSprite(), step);
}

void CFuncShake::Execute(CScript&) {
    const int32_t sub = PopInt();
    int32_t x = 0, y = 0;
    // Sub-command 1 pops x and y. Sub-command 2 pops nothing and puts the layer back at 0, 0
    // without a redraw or wait.
    if (sub == 1) {
        x = PopInt();
        y = PopInt();
    }
    if (sub != 1 && sub != 2) return;
    // The shaken object is the base layer, number 0.
    CSpriteLayer* base = screen_.SpriteLayers().Find(0);
    if (base == nullptr) {
        ReportError("0番のスプライトレイヤーは登録されていません");
        return;
    }
    {
        CLockGuard render(RenderLock);
        base->SetPosition(x, y);
    }
    if (sub == 2) return;
    RedrawFrame();
    // After the redraw, the shaken position is held for kShakeMs, a wait the skip input can cut
    // short.
    CEffectWait wait(doc_.WaitDocument(), doc_.ViewInput(), kSkipBitsWaited, kKeyMaskWaited);
    wait.start = plat::TimeGetTime();
    wait.Wait(kShakeMs, true);
}

void CFuncMovie::Execute(CScript&) {
    const int32_t sub = PopInt();
    // Unlike the mouse, the range is checked before any argument is popped.
    if (sub < 0 || sub > 3) return;
    CStringUTF8 name;
    int32_t value = 0;
    if (sub == 0) {
        name = PopText();
        value = PopInt();
    } else if (sub == 3) {
        value = PopInt();
    }
    // Only play is dropped under scene skip, after its arguments are popped; stop, wait and pause
    // still run.
    if (sub == 0 && doc_.IsSceneSkip()) return;
    IScriptMovie* movie = doc_.MoviePlayer();
    if (movie == nullptr) {
        // Without a player nothing plays: the wait ends at once.
        if (sub == 2) PushInt(0);
        ReportError("The movie player is not available");
        return;
    }
    switch (sub) {
        case 0: {
            // Only a value of exactly 1 passes true; 2 counts as false.
            const CStringUTF8 error = movie->Play(name, value == 1);
            if (!error.IsEmpty())
                ReportError(MakeFormattedString("The movie %s cannot be played: %s", name.c_str(),
                                                error.c_str()));
            else
                StartupClockMovieStarted(plat::TimeGetTime());
            break;
        }
        case 1:
            movie->StopAll();
            StartupClockMovieStopped(plat::TimeGetTime());
            break;
        case 2:
            PushInt(WaitMovie(*movie));
            break;
        case 3:
            movie->Pause(value == 1);
            break;
    }
}

int32_t CFuncMovie::WaitMovie(IScriptMovie& movie) {
    constexpr uint32_t kSkipAllowed = 0x800;
    movie.WaitBegins();
    for (;;) {
        // Eleven polls with Sleep(0), then a Sleep(1). A message pump that reports false ends the
        // wait with 0, the same as the movie ending.
        for (int pass = 0; pass < 11; ++pass) {
            if (!movie.IsPlaying() || !doc_.PumpMessages()) return 0;
            plat::Sleep(0);
            doc_.DispatchSystemRequests();
            if ((store_.SystemFlags() & kSkipAllowed) != 0 && SkipInput()) return 1;
        }
        plat::Sleep(1);
    }
}

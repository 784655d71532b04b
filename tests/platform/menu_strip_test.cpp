// The menu strip drawn over a presented frame on a real (offscreen) window,
// driven by mouse input through the window layer.
#include "platform/menu_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "platform/codepage.h"
#include "platform/gpu.h"
#include "platform/dialog.h"
#include "platform/input_inject.h"
#include "platform/presenter.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/dialogs.h"
#include "resources/menus.h"

using namespace plat;

namespace {

std::vector<Msg> g_got;

LResult Proc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    Msg m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    g_got.push_back(m);
    return DefWindowProc(window, message, wParam, lParam);
}

int Count(uint32_t message, WParam wParam) {
    int n = 0;
    for (const Msg& m : g_got) n += m.message == message && m.wParam == wParam;
    return n;
}
int Count(uint32_t message) {
    int n = 0;
    for (const Msg& m : g_got) n += m.message == message;
    return n;
}

// A dialog that any command ends, with the command's id.
intptr_t CommandProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
    if (message == WM_COMMAND) {
        EndDialog(dialog, LoWord(wParam));
        return 1;
    }
    return message == WM_INITDIALOG ? 1 : 0;
}

class Strip : public testing::Test {
protected:
    void SetUp() override {
        // The software renderer: no GPU driver is loaded (and leaks) in a test.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        ASSERT_TRUE(WindowingStartup());
        WindowClass cls;
        cls.name = "StripWindow";
        cls.proc = Proc;
        ASSERT_NE(RegisterWindowClass(cls), 0);
        resources::MenuResource res;
        ASSERT_TRUE(resources::FindMenu(108, res));
        menu = CreateMenuFromTemplate(res.items, res.count);
        window =
            CreateWindowEx(0, "StripWindow", "strip", WS_POPUP, 0, 0, 640, 480, 0, menu, nullptr);
        ASSERT_NE(window, 0u);
        ShowWindow(window, SW_SHOW);
        presenter = Presenter::Create(NativeWindow(window));
        ASSERT_NE(presenter, nullptr);
        chain = std::make_unique<SwapChain>(640, 480);
        chain->SetViewport({0, 0, 640, 480});
        chain->Present();
        strip = std::make_unique<MenuStrip>(window);
        presenter->SetOverlay([this](void* renderer) { strip->Draw(renderer); });
        ASSERT_TRUE(presenter->Present(*chain));
        Pump();
        g_got.clear();
    }
    void TearDown() override {
        strip.reset();  // it lets go of the renderer's textures first
        presenter.reset();
        chain.reset();
        WindowingShutdown();
    }
    void Pump() {
        Msg m;
        for (int i = 0; i < 1000 && PeekMessage(m, PM_REMOVE); ++i) DispatchMessage(m);
    }
    // One press and release, each followed by a presented frame.
    void Click(const Rect& r) {
        int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        InjectMouseMove(window, x, y);
        Pump();
        presenter->Present(*chain, true);
        InjectMouseButton(window, 1, true, x, y);
        Pump();
        presenter->Present(*chain, true);
        InjectMouseButton(window, 1, false, x, y);
        Pump();
        presenter->Present(*chain, true);
        presenter->Present(*chain, true);
        strip->RunPendingActions();
        Pump();
    }

    // Shows `tpl` as a modal dialog over the window, draws one frame and
    // closes the dialog: the frame's pixels (640 a row) and where the dialog
    // stood in the window's client area.
    std::vector<uint32_t> DrawDialog(const DialogTemplate& tpl, Rect& where) {
        std::vector<uint32_t> pixels;
        SetDialogPassHook([&](WindowId dialog) {
            GetWindowRect(dialog, where);
            presenter->Present(*chain, true);
            int w = 0, h = 0;
            presenter->ReadPixels(&pixels, &w, &h);
            EndDialog(dialog, 0);
        });
        DialogBoxParam(tpl, window, CommandProc, 0);
        SetDialogPassHook(nullptr);
        return pixels;
    }

    MenuId menu = 0;
    WindowId window = 0;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<SwapChain> chain;
    std::unique_ptr<MenuStrip> strip;
};

TEST_F(Strip, IsDrawnAlongTheTopOverTheFrame) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(presenter->ReadPixels(&pixels, &w, &h));
    ASSERT_EQ(w, 640);
    int stripLit = 0, belowLit = 0;
    for (int x = 0; x < w; ++x) {
        stripLit += (pixels[2 * w + x] & 0xFFFFFF) != 0;
        belowLit += (pixels[200 * w + x] & 0xFFFFFF) != 0;
    }
    EXPECT_GT(stripLit, 600);  // the strip's background runs across the top
    EXPECT_EQ(belowLit, 0);    // the frame (black) below it is untouched
    Rect title;
    ASSERT_TRUE(strip->PopupTitleRect(window, 0, title));
    EXPECT_LT(title.bottom, GetSystemMetrics(SM_CYMENU) + 1);
    ASSERT_TRUE(strip->PopupTitleRect(window, 3, title));
    EXPECT_FALSE(strip->PopupTitleRect(window, 4, title));
}

TEST_F(Strip, ChoosingAnItemPostsItsCommandAndTakesTheClicks) {
    Rect title;
    ASSERT_TRUE(strip->PopupTitleRect(window, 0, title));
    Click(title);
    EXPECT_TRUE(strip->IsMenuOpen());
    EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_NCLBUTTONDOWN) + Count(WM_LBUTTONUP), 0);
    Rect item;
    ASSERT_TRUE(strip->ItemRect(40001, item));
    EXPECT_GE(item.top, GetSystemMetrics(SM_CYMENU));  // the drop-down hangs below the strip
    Click(item);
    EXPECT_EQ(Count(WM_COMMAND, 40001), 1);
    EXPECT_FALSE(strip->IsMenuOpen());
    EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_LBUTTONUP), 0);

    // A greyed item sends nothing.
    EnableMenuItem(menu, 40002, MF_GRAYED);
    Click(title);
    ASSERT_TRUE(strip->ItemRect(40002, item));
    Click(item);
    EXPECT_EQ(Count(WM_COMMAND, 40002), 0);

    // Below the strip with no menu open, clicks belong to the game.
    if (strip->IsMenuOpen()) Click(Rect{600, 400, 602, 402});  // closes the menu
    g_got.clear();
    Click(Rect{300, 300, 302, 302});
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Count(WM_LBUTTONUP), 1);
}

}  // namespace

TEST_F(Strip, EscapeClosesAnOpenMenuAndGoesNoFurther) {
    Rect title;
    ASSERT_TRUE(strip->PopupTitleRect(window, 1, title));
    Click(title);
    ASSERT_TRUE(strip->IsMenuOpen());
    g_got.clear();
    // Escape with its repeat and release: the menu closes; none of it
    // reaches the window (the game behind the menu would act on it).
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, true, true);
    Pump();
    presenter->Present(*chain, strip->TakeFrameRequest());
    presenter->Present(*chain, strip->TakeFrameRequest());
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_FALSE(strip->IsMenuOpen());
    EXPECT_EQ(Count(WM_KEYDOWN) + Count(WM_KEYUP) + Count(WM_CHAR), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    // The menu stays closed when the mouse moves on along the strip.
    Rect next;
    ASSERT_TRUE(strip->PopupTitleRect(window, 2, next));
    InjectMouseMove(window, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
    Pump();
    presenter->Present(*chain, true);
    presenter->Present(*chain, true);
    EXPECT_FALSE(strip->IsMenuOpen());

    // With no menu open Escape is the game's.
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_EQ(Count(WM_KEYDOWN, VK_ESCAPE), 1);
    EXPECT_EQ(Count(WM_KEYUP, VK_ESCAPE), 1);
    // Nor does a press made before a menu opened lose its release.
    g_got.clear();
    InjectKey(VK_ESCAPE, true);
    Pump();
    Click(title);
    ASSERT_TRUE(strip->IsMenuOpen());
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_EQ(Count(WM_KEYUP, VK_ESCAPE), 1);
    EXPECT_TRUE(strip->IsMenuOpen());
}

namespace {

intptr_t OkProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
    if (message == WM_COMMAND && LoWord(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return 1;
    }
    return message == WM_INITDIALOG ? 1 : 0;
}

}  // namespace

// A modal dialog is drawn over the frame inside the window and its button
// answers a click.
TEST_F(Strip, DrawsAModalDialogAndTakesItsClicks) {
    DialogTemplate tpl;
    tpl.title = "確認";
    tpl.width = 240;
    tpl.height = 100;
    DialogControl text;
    text.id = 10;
    text.text = "テスト";
    text.rect = {12, 8, 200, 28};
    DialogControl ok;
    ok.id = IDOK;
    ok.kind = DialogControlKind::DefaultButton;
    ok.text = "OK";
    ok.rect = {20, 40, 140, 68};
    tpl.controls = {text, ok};

    int pass = 0;
    int lit = -1;
    SetDialogPassHook([&](WindowId dialog) {
        Rect r;
        GetWindowRect(dialog, r);
        const int strip = GetSystemMetrics(SM_CYMENU);
        const int x = r.left + 80, y = r.top + strip + 20 + 54;  // the button's middle
        switch (pass++) {
            case 0: {
                presenter->Present(*chain, true);
                std::vector<uint32_t> pixels;
                int w = 0, h = 0;
                presenter->ReadPixels(&pixels, &w, &h);
                lit = 0;
                for (int i = r.left + 4; i < r.left + 236; ++i)
                    lit +=
                        (pixels[static_cast<size_t>(r.top + strip + 60) * w + i] & 0xFFFFFF) != 0;
                break;
            }
            case 1:
                InjectMouseMove(window, x, y);
                break;
            case 3:
                InjectMouseButton(window, 1, true, x, y);
                break;
            case 5:
                InjectMouseButton(window, 1, false, x, y);
                break;
            case 40:
                EndDialog(dialog, 0);  // the click never arrived
                break;
            default:
                presenter->Present(*chain, true);
                this->strip->RunPendingActions();
                break;
        }
    });
    EXPECT_EQ(DialogBoxParam(tpl, window, OkProc, 0), 1);
    SetDialogPassHook(nullptr);
    EXPECT_GT(lit, 200);  // the dialog's body covers the black frame
    // The clicks went to the dialog, not to the window.
    EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_LBUTTONUP), 0);
}

TEST_F(Strip, AClickWithinOneFrameAsksForAFrameForItsRelease) {
    // Press and release arrive before the strip draws again: the press gets a
    // frame, and the release, held back, is asked for once by the strip
    // itself (an invalidation during a paint would be validated again).
    Rect title;
    ASSERT_TRUE(strip->PopupTitleRect(window, 0, title));
    const int x = (title.left + title.right) / 2, y = (title.top + title.bottom) / 2;
    InjectMouseMove(window, x, y);
    InjectMouseButton(window, 1, true, x, y);
    InjectMouseButton(window, 1, false, x, y);
    Pump();
    EXPECT_FALSE(strip->TakeFrameRequest());
    presenter->Present(*chain, true);
    EXPECT_TRUE(strip->TakeFrameRequest());
    EXPECT_FALSE(strip->TakeFrameRequest()) << "asked for once";
    presenter->Present(*chain, true);
    EXPECT_FALSE(strip->TakeFrameRequest());
    EXPECT_TRUE(strip->IsMenuOpen());
}

namespace {

DialogControl Control(uint32_t id, DialogControlKind kind, const char* text, Rect rect) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.rect = rect;
    return c;
}

}  // namespace

// Nothing of the frame shows through a dialog, its text or its buttons;
// Enter presses its default button and Escape cancels it.
TEST_F(Strip, ADialogIsOpaqueAndAnswersEnterAndEscape) {
    DialogTemplate tpl;
    tpl.title = "確認";
    tpl.width = 240;
    tpl.height = 100;
    tpl.controls = {
        Control(10, DialogControlKind::Text, "画面を切り替えます", {12, 8, 228, 28}),
        Control(20, DialogControlKind::DefaultButton, "はい", {20, 40, 110, 68}),
        Control(IDCANCEL, DialogControlKind::Button, "いいえ", {130, 40, 220, 68}),
    };
    SetFocus(window);

    struct Case {
        uint8_t key;
        intptr_t answer;
    } cases[] = {{VK_RETURN, 20}, {VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        int pass = 0;
        std::vector<uint32_t> over[2];
        Rect r;
        SetDialogPassHook([&](WindowId dialog) {
            GetWindowRect(dialog, r);
            int w = 0, h = 0;
            switch (pass++) {
                case 0:
                case 1:
                    // The same dialog over a red frame, then over a green one.
                    chain->BackBuffer().Clear(pass == 1 ? 0xFFFF0000 : 0xFF00FF00);
                    chain->Present();
                    presenter->Present(*chain, true);
                    presenter->ReadPixels(&over[pass - 1], &w, &h);
                    break;
                case 2:
                    InjectKey(c.key, true);
                    break;
                case 3:
                    InjectKey(c.key, false);
                    break;
                case 40:
                    EndDialog(dialog, -5);  // the key never arrived
                    break;
                default:
                    break;
            }
        });
        EXPECT_EQ(DialogBoxParam(tpl, window, CommandProc, 0), c.answer) << int{c.key};
        SetDialogPassHook(nullptr);
        ASSERT_EQ(over[0].size(), over[1].size());
        // The dialog covers its client area and a title bar above it, below the strip.
        const int top = r.top + GetSystemMetrics(SM_CYMENU);
        int differ = 0;
        for (int y = top; y < top + 100; ++y) {
            for (int x = r.left; x < r.left + 240; ++x)
                differ += over[0][static_cast<size_t>(y) * 640 + x] !=
                          over[1][static_cast<size_t>(y) * 640 + x];
        }
        EXPECT_EQ(differ, 0) << "pixels of the frame show through the dialog";
    }
}

// A trackbar of 50 to 200 at 100 (id 30, 388 pixels wide like the window
// settings' slider) and a button (id 40); every WM_HSCROLL is recorded with
// its code and the position it tells; Cancel ends the dialog.
std::vector<std::pair<uint32_t, int32_t>> g_scrolls;

intptr_t TrackbarProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessage(dialog, 30, TBM_SETRANGE, 1, MakeLParam(50, 200));
            SendDlgItemMessage(dialog, 30, TBM_SETPOS, 1, 100);
            return 1;
        case WM_HSCROLL:
            g_scrolls.push_back({LoWord(wParam), static_cast<int32_t>(SendDlgItemMessage(
                                                     dialog, 30, TBM_GETPOS, 0, 0))});
            return 1;
        case WM_COMMAND:
            if (LoWord(wParam) == IDCANCEL) EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

DialogTemplate TrackbarDialog() {
    DialogTemplate tpl;
    tpl.title = "ウィンドウ設定";
    tpl.width = 428;
    tpl.height = 120;
    tpl.controls = {
        Control(30, DialogControlKind::Trackbar, "", {20, 40, 408, 68}),
        Control(40, DialogControlKind::Button, "100%", {20, 80, 120, 108}),
    };
    return tpl;
}

// Runs the trackbar dialog over the window: each pass shows a frame, does
// what the player did in it, then the pass's step (given the dialog's
// rectangle); the dialog is cancelled after the last step.
void RunTrackbarDialog(Presenter& presenter, SwapChain& chain, MenuStrip& strip, WindowId window,
                       const std::vector<std::function<void(const Rect&)>>& steps) {
    g_scrolls.clear();
    size_t at = 0;
    SetDialogPassHook([&](WindowId dialog) {
        presenter.Present(chain, true);
        strip.RunPendingActions();
        Rect r;
        GetWindowRect(dialog, r);
        if (at < steps.size()) steps[at](r);
        if (at++ == steps.size()) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    DialogBoxParam(TrackbarDialog(), window, TrackbarProc, 0);
    SetDialogPassHook(nullptr);
}

// The middle of the trackbar of a dialog at r (its knob at 125 there), and of
// its button, in the window's own area.
Point TrackbarMiddle(const Rect& r) {
    return Point{r.left + 214, r.top + GetSystemMetrics(SM_CYMENU) + 20 + 54};
}
Point ButtonMiddle(const Rect& r) {
    return Point{r.left + 70, r.top + GetSystemMetrics(SM_CYMENU) + 20 + 94};
}

// A trackbar the player pressed takes the keys of a trackbar: the arrows move
// it one step (left and up down, right and down up), Page Up and Page Down a
// fifth of its range, Home and End to its ends; a key that would take it past
// an end sends nothing. Those keys go nowhere else. Before it is pressed, and
// once another control is, the keys are the window's.
TEST_F(Strip, APressedTrackbarTakesTheKeysOfATrackbar) {
    SetFocus(window);
    auto key = [](uint8_t vk) {
        return [vk](const Rect&) {
            InjectKey(vk, true);
            InjectKey(vk, false);
        };
    };
    auto press = [this](Point (*where)(const Rect&), bool down) {
        return [this, where, down](const Rect& r) {
            const Point p = where(r);
            if (down) InjectMouseMove(window, p.x, p.y);
            InjectMouseButton(window, 1, down, p.x, p.y);
        };
    };
    auto nothing = [](const Rect&) {};
    RunTrackbarDialog(*presenter, *chain, *strip, window,
                      {key(VK_RIGHT), press(TrackbarMiddle, true),
                       nothing,       press(TrackbarMiddle, false),
                       nothing,       key(VK_RIGHT),
                       key(VK_DOWN),  key(VK_LEFT),
                       key(VK_UP),    key(VK_NEXT),
                       key(VK_PRIOR), key(VK_END),
                       key(VK_RIGHT), key(VK_HOME),
                       key(VK_PRIOR), press(ButtonMiddle, true),
                       nothing,       press(ButtonMiddle, false),
                       nothing,       key(VK_LEFT),
                       nothing});
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {TB_THUMBTRACK, 125}, {TB_LINEDOWN, 126}, {TB_LINEDOWN, 127},
        {TB_LINEUP, 126},     {TB_LINEUP, 125},   {TB_PAGEDOWN, 155},
        {TB_PAGEUP, 125},     {TB_BOTTOM, 200},   {TB_TOP, 50},
    };
    EXPECT_EQ(g_scrolls, expected);
    // The right arrow before the press and the left arrow after the button.
    EXPECT_EQ(Count(WM_KEYDOWN, VK_RIGHT), 1);
    EXPECT_EQ(Count(WM_KEYDOWN, VK_LEFT), 1);
    for (WParam vk : {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END})
        EXPECT_EQ(Count(WM_KEYDOWN, vk) + Count(WM_KEYUP, vk), 0) << vk;
}

// The window moves under a pointer that holds the trackbar's knob (the
// window settings resize the window they are drawn in about its centre):
// the dialog keeps its place on the screen and the pointer its own, so the
// knob stays under the pointer and the trackbar keeps its value; once the
// button is let go the dialog is centred over the window again.
TEST_F(Strip, AHeldTrackbarKeepsItsValueWhileTheWindowMovesUnderIt) {
    Rect opened, held, after;
    auto moveWindow = [&](const Rect& r) {
        opened = r;
        SetWindowPos(window, 0, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        presenter->Present(*chain, true);
        strip->RunPendingActions();
        presenter->Present(*chain, true);
    };
    RunTrackbarDialog(
        *presenter, *chain, *strip, window,
        {[this](const Rect& r) {
             InjectMouseMove(window, TrackbarMiddle(r).x, TrackbarMiddle(r).y);
         },
         [this](const Rect& r) {
             InjectMouseButton(window, 1, true, TrackbarMiddle(r).x, TrackbarMiddle(r).y);
         },
         [](const Rect&) {}, moveWindow, [&](const Rect& r) { held = r; },
         [this](const Rect& r) {
             InjectMouseButton(window, 1, false, TrackbarMiddle(r).x, TrackbarMiddle(r).y);
         },
         [](const Rect&) {}, [&](const Rect& r) { after = r; }});
    EXPECT_EQ(g_scrolls, (std::vector<std::pair<uint32_t, int32_t>>{{TB_THUMBTRACK, 125}}));
    EXPECT_EQ(held.left, opened.left - 60);
    EXPECT_EQ(held.top, opened.top - 40);
    EXPECT_EQ(after.left, opened.left);
    EXPECT_EQ(after.top, opened.top);
}

// A line of text longer than its control goes on below it, inside the
// control's width, instead of running past the dialog's edge.
TEST_F(Strip, DialogTextIsLaidOutToItsControlsWidth) {
    DialogTemplate tpl;
    tpl.title = "確認";
    tpl.width = 300;
    tpl.height = 120;
    tpl.controls = {Control(10, DialogControlKind::Text,
                            "問題なく表示されましたら、決定ボタンをクリックして下さい。",
                            {12, 8, 160, 100})};
    Rect r;
    const std::vector<uint32_t> pixels = DrawDialog(tpl, r);
    ASSERT_FALSE(pixels.empty());
    // The client area starts below the strip and the dialog's title bar.
    const int left = r.left, top = r.top + GetSystemMetrics(SM_CYMENU) + 20;
    const uint32_t background = pixels[static_cast<size_t>(top + 110) * 640 + left + 290];
    auto ink = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = top + y0; y < top + y1; ++y) {
            for (int x = left + x0; x < left + x1; ++x)
                n += pixels[static_cast<size_t>(y) * 640 + x] != background;
        }
        return n;
    };
    EXPECT_EQ(ink(164, 296, 0, 110), 0) << "text past the control's right edge";
    EXPECT_GT(ink(12, 160, 8, 26), 0) << "first line";
    EXPECT_GT(ink(12, 160, 30, 60), 0) << "the rest goes on below";
}

// A Japanese message box breaks its text between characters, with the
// names in it whole, to lines of the face it is drawn in, and is as tall as
// they are: the last line is drawn where the box expects it, a margin above
// its buttons, and nothing runs past its right margin.
TEST_F(Strip, AJapaneseMessageBoxIsSizedToItsLines) {
    const std::string texts[] = {
        "Save/FLAG000 に書き込めなかったため、今回進めた内容（ギャラリーやエンディング、"
        "聴いた曲など）は保存されていません。\nファイルがあるべき場所にフォルダーがあります。",
        "セーブできませんでした。\nセーブフォルダーに、このバージョンでは読めない途中の変更 "
        "(Save/change.jnl) があります。別のバージョンで作られたか、壊れています。"
        "セーブフォルダーはそのままにし、何もセーブしません。それを作ったバージョンのゲームを"
        "起動するか、change.jnl を Save フォルダーの外へ移すと、今のファイルのままで再びセーブ"
        "できます。",
    };
    for (const std::string& text : texts) {
        const DialogTemplate tpl = MessageBoxTemplate("エラー", text, kMbOk | kMbIconError, 600);
        ASSERT_EQ(tpl.controls.size(), 2u);
        const DialogControl& label = tpl.controls[0];
        const DialogControl& ok = tpl.controls[1];
        SCOPED_TRACE(label.text);
        for (const char* name : {"Save/FLAG000 に", "(Save/change.jnl)", "change.jnl を"})
            EXPECT_EQ(text.find(name) == std::string::npos,
                      label.text.find(name) == std::string::npos)
                << name;
        EXPECT_LE(tpl.width, 600);
        EXPECT_GE(ok.rect.top - label.rect.bottom, 16);

        Rect r;
        const std::vector<uint32_t> pixels = DrawDialog(tpl, r);
        ASSERT_FALSE(pixels.empty());
        const int top = r.top + GetSystemMetrics(SM_CYMENU) + 20;
        const uint32_t background = pixels[static_cast<size_t>(top + 4) * 640 + r.left + 4];
        auto ink = [&](int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = top + y0; y < top + y1; ++y) {
                for (int x = r.left + x0; x < r.left + x1; ++x)
                    n += pixels[static_cast<size_t>(y) * 640 + x] != background;
            }
            return n;
        };
        const int lines =
            static_cast<int>(std::count(label.text.begin(), label.text.end(), '\n')) + 1;
        const int lineHeight = label.rect.Height() / lines;
        EXPECT_EQ(label.rect.Height() % lines, 0);
        EXPECT_GT(ink(label.rect.left, label.rect.right, label.rect.bottom - lineHeight,
                      label.rect.bottom),
                  0)
            << "the last line";
        // A glyph's edge may reach the row below its line; a line may not.
        EXPECT_EQ(ink(0, tpl.width, label.rect.bottom + 2, ok.rect.top - 1), 0)
            << "a line below the text's room";
        EXPECT_EQ(ink(label.rect.right, tpl.width, 0, ok.rect.top - 1), 0)
            << "text past the right margin";
    }
}

// Every button of the program's dialogs leaves room around its label: at
// both ends of the button, a strip of half an em holds the button's colour
// only (a label as wide as its button reads as cut off).
TEST_F(Strip, TheProgramsDialogButtonsLeaveRoomAroundTheirLabels) {
    constexpr int kRoom = 8;
    for (uint32_t id : {111u, 113u, 114u, 115u, 120u}) {
        SCOPED_TRACE(id);
        const DialogTemplate* tpl = resources::FindDialogTemplate(id);
        ASSERT_NE(tpl, nullptr);
        Rect r;
        const std::vector<uint32_t> pixels = DrawDialog(*tpl, r);
        ASSERT_FALSE(pixels.empty());
        // The client area starts below the strip and the dialog's title bar.
        const int left = r.left, top = r.top + GetSystemMetrics(SM_CYMENU) + 20;
        auto at = [&](int x, int y) {
            return pixels[static_cast<size_t>(top + y) * 640 + left + x] & 0xFFFFFF;
        };
        for (const DialogControl& c : tpl->controls) {
            if (c.kind != DialogControlKind::Button && c.kind != DialogControlKind::DefaultButton)
                continue;
            const uint32_t face = at(c.rect.left + 1, c.rect.top + 1);
            int ink = 0;
            for (int y = c.rect.top + 1; y < c.rect.bottom - 1; ++y) {
                for (int x = 0; x < kRoom; ++x)
                    ink += (at(c.rect.left + x, y) != face) + (at(c.rect.right - 1 - x, y) != face);
            }
            EXPECT_EQ(ink, 0) << c.text;
        }
    }
}

// A character the menu face (a Japanese one) has no glyph for is drawn from
// another installed face that has it (here Hebrew, from DejaVu Sans), without
// changing how the menu face's own characters look; a character no
// installed face has keeps the "?" mark.
TEST_F(Strip, CharactersTheMenuFaceLacksComeFromAnotherFace) {
    // The same Japanese label alone, then beside a label the menu face lacks.
    const std::vector<DialogControl> cases[] = {
        {Control(10, DialogControlKind::Text, "ファイル", {12, 8, 228, 28})},
        {Control(10, DialogControlKind::Text, "ファイル", {12, 8, 228, 28}),
         Control(11, DialogControlKind::Text, "\u05D0\u05D1 \u0378", {12, 40, 228, 60})},
    };
    std::vector<uint32_t> pixels[2];
    Rect r;
    for (int i = 0; i < 2; ++i) {
        DialogTemplate tpl;
        tpl.title = "確認";
        tpl.width = 240;
        tpl.height = 100;
        tpl.controls = cases[i];
        pixels[i] = DrawDialog(tpl, r);
        ASSERT_FALSE(pixels[i].empty());
    }
    EXPECT_TRUE(strip->HasGlyph(U'フ'));
    EXPECT_TRUE(strip->HasGlyph(U'\u05D0'));
    EXPECT_TRUE(strip->HasGlyph(U'\u05D1'));
    EXPECT_FALSE(strip->HasGlyph(U'\u0378'));  // no face has it

    // The Japanese label's pixels are the same with the other face merged in.
    const int top = r.top + GetSystemMetrics(SM_CYMENU) + 20;
    int differ = 0, ink = 0;
    for (int y = top + 8; y < top + 28; ++y) {
        for (int x = r.left + 12; x < r.left + 228; ++x) {
            const size_t at = static_cast<size_t>(y) * 640 + x;
            differ += pixels[0][at] != pixels[1][at];
            ink += pixels[0][at] != pixels[0][static_cast<size_t>(top + 90) * 640 + r.left + 230];
        }
    }
    EXPECT_GT(ink, 0) << "the label was drawn";
    EXPECT_EQ(differ, 0) << "the menu face's own characters changed";
}

// The engine's messages to a player who reads Chinese (here the lines of the
// box about a damaged flag file) are drawn whole: each character comes from
// the menu face or an installed face of the language, none is the "?" mark.
TEST_F(Strip, ChineseMessagesHaveAGlyphForEveryCharacter) {
    const char* const lines[] = {
        "标志文件 Save/FLAG000 已损坏，已重新创建。损坏的文件已保存为以下名称。",
        "画廊、结局等该文件中的记录已恢复为初始状态。",
        "旗標檔案 Save/FLAG000 已損壞，已重新建立。損壞的檔案已保存為以下名稱。",
        "圖庫、結局等該檔案中的記錄已還原為初始狀態。",
    };
    std::vector<DialogControl> controls;
    int top = 8;
    for (const char* line : lines) {
        controls.push_back(Control(static_cast<uint32_t>(10 + top), DialogControlKind::Text, line,
                                   {12, top, 588, top + 20}));
        top += 24;
    }
    DialogTemplate tpl;
    tpl.title = "確認";
    tpl.width = 600;
    tpl.height = 140;
    tpl.controls = controls;
    SetDialogPassHook([&](WindowId dialog) {
        presenter->Present(*chain, true);
        EndDialog(dialog, 0);
    });
    DialogBoxParam(tpl, window, CommandProc, 0);
    SetDialogPassHook(nullptr);
    for (const char* line : lines)
        for (char16_t c : Utf8ToUtf16(line)) EXPECT_TRUE(strip->HasGlyph(c)) << line;
}

namespace {

// A dialog drawn in one face (a message box) whose text the menu face does
// not cover, the lines of a box to a player who reads Simplified Chinese
// under the engine's Japanese words: every character comes from one face
// at one size, the characters the menu face lacks (标, 损, 创) as tall as
// those it has (文, 件) and as the menu face's own; the other dialogs keep
// the menu face.
TEST_F(Strip, AOneFacedDialogIsDrawnInOneFaceAtOneSize) {
    const std::string text =
        "ファイルが見つかりません\ndata.arc\n无法打开档案文件。\n标志文件已损坏，已重新创建。";
    float menuHeight = 0.0f;
    for (const bool oneFace : {false, true}) {
        SCOPED_TRACE(oneFace);
        DialogTemplate tpl;
        tpl.title = "確認";
        tpl.width = 600;
        tpl.height = 160;
        tpl.oneFace = oneFace;
        tpl.controls = {
            Control(0xFFFF, DialogControlKind::Text, text.c_str(), {12, 8, 588, 120}),
            Control(kIdOk, DialogControlKind::DefaultButton, "OK", {490, 124, 586, 152})};
        std::map<char32_t, float> heights;
        SetDialogPassHook([&](WindowId dialog) {
            presenter->Present(*chain, true);
            for (char32_t c : {U'文', U'件', U'标', U'损', U'创', U'フ', U'O'})
                heights[c] = strip->GlyphHeight(dialog, c);
            EndDialog(dialog, 0);
        });
        DialogBoxParam(tpl, window, CommandProc, 0);
        SetDialogPassHook(nullptr);
        for (const auto& [c, height] : heights) EXPECT_GT(height, 0.0f) << static_cast<uint32_t>(c);
        if (!oneFace) {
            menuHeight = heights[U'文'];
            // Merged from another face into the menu face, at its own size.
            EXPECT_LT(heights[U'标'], 0.85f * menuHeight);
            continue;
        }
        for (char32_t c : {U'件', U'标', U'损', U'创'})
            EXPECT_NEAR(heights[c], heights[U'文'], 2.0f) << static_cast<uint32_t>(c);
        EXPECT_NEAR(heights[U'文'], menuHeight, 2.0f);
        EXPECT_GT(OneFacePixels(text), 16.0f);
    }
    // A text the menu face covers keeps the menu face's size.
    EXPECT_EQ(OneFacePixels("ファイルが見つかりません\ndata.arc"), 16.0f);
}

}  // namespace

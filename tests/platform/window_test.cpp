// A real window on SDL's offscreen video driver: what our calls send at once,
// what SDL's events become, and that nothing here can block.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/window_events.h"
#include "platform/input_inject.h"
#include "platform/system.h"
#include "resources/menus.h"
#include "tests/tools/temp_dir.h"

using namespace plat;

namespace {

struct Seen {
    WindowId window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
std::vector<Seen> g_seen;
bool g_quitOnDestroy = false;
void* g_createParams = nullptr;

LResult RecordingProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    g_seen.push_back(Seen{window, message, wParam, lParam});
    if (message == WM_CREATE)
        g_createParams = reinterpret_cast<CreateStruct*>(lParam)->createParams;
    if (message == WM_DESTROY && g_quitOnDestroy) PostQuitMessage(3);
    return DefWindowProc(window, message, wParam, lParam);
}

std::vector<uint32_t> Messages() {
    std::vector<uint32_t> out;
    for (const Seen& s : g_seen) out.push_back(s.message);
    return out;
}

int Count(uint32_t message) {
    int n = 0;
    for (const Seen& s : g_seen) n += s.message == message;
    return n;
}

const Seen* Last(uint32_t message) {
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it) {
        if (it->message == message) return &*it;
    }
    return nullptr;
}

// Takes every waiting message and dispatches it, like one pass of a pump.
std::vector<Msg> Drain() {
    std::vector<Msg> taken;
    Msg m;
    for (int guard = 0; guard < 1000 && PeekMessage(m, PM_REMOVE); ++guard) {
        taken.push_back(m);
        if (m.message == WM_QUIT) break;
        DispatchMessage(m);
    }
    return taken;
}

class Windowing : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        g_seen.clear();
        g_quitOnDestroy = false;
        WindowClass cls;
        cls.name = "TestWindow";
        cls.proc = RecordingProc;
        cls.style = CS_DBLCLKS;
        ASSERT_NE(RegisterWindowClass(cls), 0);
    }
    void TearDown() override { WindowingShutdown(); }

    WindowId MakeWindow(bool withMenu = false) {
        MenuId menu = 0;
        if (withMenu) {
            resources::MenuResource res;
            resources::FindMenu(108, res);
            menu = CreateMenuFromTemplate(res.items, res.count);
        }
        int token = 0;
        WindowId w = CreateWindowEx(0, "TestWindow", "test", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    100, 50, 640, 480, 0, menu, &token);
        EXPECT_EQ(g_createParams, &token);
        return w;
    }
};

TEST_F(Windowing, CreationAndShowSendTheirMessagesOnceWithoutEchoes) {
    WindowId w = MakeWindow();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Last(WM_SIZE)->lParam, MakeLParam(640, 480));
    EXPECT_EQ(Last(WM_MOVE)->lParam, MakeLParam(100, 50));

    g_seen.clear();
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(Messages(),
              (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(LoWord(Last(WM_ACTIVATE)->wParam), WA_ACTIVE);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);

    // Our own move and size are sent at once; SDL's later report is dropped.
    g_seen.clear();
    ASSERT_TRUE(SetWindowPos(w, HWND_NOTOPMOST, 30, 40, 800, 600, 0));
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_MOVE, WM_SIZE}));
    EXPECT_EQ(Last(WM_SIZE)->lParam, MakeLParam(800, 600));
    g_seen.clear();
    Drain();
    EXPECT_EQ(Count(WM_SIZE), 0);
    EXPECT_EQ(Count(WM_MOVE), 0);
    EXPECT_EQ(Count(WM_SHOWWINDOW), 0);
    EXPECT_EQ(Count(WM_ACTIVATE), 0);
    EXPECT_EQ(Count(WM_PAINT),
              1);  // shown and resized: one paint, validated by the default handling

    // A change made by the user (or the window manager) is news.
    g_seen.clear();
    ASSERT_TRUE(InjectWindowResized(w, 1024, 768));
    ASSERT_TRUE(InjectWindowResized(w, 1024, 768));
    Drain();
    EXPECT_EQ(Count(WM_SIZE), 1);
    EXPECT_EQ(Last(WM_SIZE)->lParam, MakeLParam(1024, 768));
    Rect rc;
    ASSERT_TRUE(GetClientRect(w, rc));
    EXPECT_EQ(rc.Width(), 1024);

    g_seen.clear();
    ASSERT_TRUE(InjectFocus(w, false));
    Drain();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(LoWord(g_seen[0].wParam), WA_INACTIVE);
    EXPECT_EQ(g_seen[1].wParam, 0u);
    EXPECT_EQ(GetActiveWindow(), 0u);
}

TEST_F(Windowing, MouseInputIsPackedCoalescedAndSplitAtTheMenuStrip) {
    WindowId w = MakeWindow(true);
    ShowWindow(w, SW_SHOW);
    Drain();
    Rect rc;
    ASSERT_TRUE(GetClientRect(w, rc));
    EXPECT_EQ(rc.Height(), 480 - GetSystemMetrics(SM_CYMENU));

    g_seen.clear();
    int strip = GetSystemMetrics(SM_CYMENU);
    InjectMouseMove(w, 10, strip + 10);
    InjectMouseMove(w, 20, strip + 20);
    InjectMouseMove(w, 30, strip + 30);
    InjectMouseButton(w, 1, true, 30, strip + 30);
    InjectMouseMove(w, 31, strip + 31);
    InjectMouseButton(w, 1, false, 31, strip + 31);
    InjectMouseButton(w, 1, true, 5, 5);  // on the menu strip
    InjectMouseWheel(w, -1);
    InjectMouseButton(w, 1, true, 31, strip + 31, 2);  // second click of a double click
    Drain();
    std::vector<uint32_t> expect = {WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_MOUSEMOVE,    WM_LBUTTONUP,
                                    WM_NCLBUTTONDOWN, WM_MOUSEWHEEL,  WM_LBUTTONDBLCLK};
    EXPECT_EQ(Messages(), expect);
    EXPECT_EQ(g_seen[0].lParam, MakeLParam(30, 30));  // three moves became the newest one
    EXPECT_EQ(g_seen[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(g_seen[2].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(g_seen[3].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(g_seen[4].wParam, HTMENU);
    EXPECT_EQ(g_seen[4].lParam, MakeLParam(100 + 5, 50 + 5));  // screen coordinates
    EXPECT_EQ(WheelDeltaFromWParam(g_seen[5].wParam), -kWheelDelta);

    // With the capture set, the window gets moves outside itself in its own coordinates.
    g_seen.clear();
    EXPECT_EQ(SetCapture(w), 0u);
    InjectMouseMove(w, -40, 2);
    Drain();
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_MOUSEMOVE}));
    EXPECT_EQ(XFromLParam(g_seen[0].lParam), -40);
    EXPECT_EQ(YFromLParam(g_seen[0].lParam), 2 - strip);
    g_seen.clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CAPTURECHANGED}));
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(Windowing, KeysCarryVirtualKeysSystemKeysAndAccelerators) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    const std::vector<Accel>& accel = *resources::FindAccelerators(108);

    g_seen.clear();
    InjectKey('A', true);
    InjectText("a");
    InjectKey('A', false);
    InjectText("あ");
    Drain();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_CHAR}));
    EXPECT_EQ(g_seen[0].wParam, static_cast<WParam>('A'));
    EXPECT_EQ(static_cast<uint32_t>(g_seen[0].lParam), 0x001E0001u);
    EXPECT_EQ(static_cast<uint32_t>(g_seen[2].lParam), 0xC01E0001u);
    EXPECT_EQ(g_seen[3].wParam, 0x3042u);

    // Alt+F4: system keys; the accelerator turns the key into the command.
    g_seen.clear();
    InjectKey(VK_LMENU, true);
    InjectKey(VK_F4, true);
    Msg m;
    std::vector<Msg> keys;
    while (PeekMessage(m, PM_REMOVE)) keys.push_back(m);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(keys[0].wParam, VK_MENU);
    EXPECT_EQ(keys[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(keys[1].wParam, VK_F4);
    EXPECT_NE(static_cast<uint32_t>(keys[1].lParam) & (1u << 29), 0u);
    EXPECT_NE(GetKeyState(VK_MENU) & 0x8000, 0);
    EXPECT_NE(GetKeyState(VK_LMENU) & 0x8000, 0);
    EXPECT_TRUE(TranslateAccelerator(w, accel, keys[1]));
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_COMMAND}));
    EXPECT_EQ(g_seen[0].wParam, MakeWParam(40001, 1));
    EXPECT_FALSE(TranslateAccelerator(w, accel, keys[0]));
    InjectKey(VK_F4, false);
    InjectKey(VK_LMENU, false);
    InjectText("x");  // nothing is typed while Alt is held... here Alt is already up
    keys.clear();
    while (PeekMessage(m, PM_REMOVE)) keys.push_back(m);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].message, WM_SYSKEYUP);
    EXPECT_EQ(keys[1].message, WM_SYSKEYUP);
    EXPECT_EQ(keys[2].message, WM_CHAR);
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);

    // Text typed with Alt held is dropped.
    InjectKey(VK_LMENU, true);
    InjectText("x");
    InjectKey(VK_LMENU, false);
    keys.clear();
    while (PeekMessage(m, PM_REMOVE)) keys.push_back(m);
    ASSERT_EQ(keys.size(), 2u);

    // Shift: the shared and the sided entries, as the queue and as the keyboard.
    InjectKey(VK_RSHIFT, true);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT) & 0x8000, 0);  // not yet taken from SDL
    ASSERT_TRUE(PeekMessage(m, PM_NOREMOVE));
    EXPECT_NE(GetAsyncKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // the queue's view moves when the key is taken
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.wParam, VK_SHIFT);
    EXPECT_NE(GetKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_TRUE(TranslateMessage(m) == false);

    // F1 with Shift held matches no entry.
    InjectKey(VK_F1, true);
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_FALSE(TranslateAccelerator(w, accel, m));
    InjectKey(VK_RSHIFT, false);
    InjectKey(VK_F1, true, true);
    Drain();
    g_seen.clear();
    InjectKey(VK_F1, true, true);
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_NE(static_cast<uint32_t>(m.lParam) & (1u << 30), 0u);  // a repeat
    EXPECT_TRUE(TranslateAccelerator(w, accel, m));
    EXPECT_EQ(g_seen.back().wParam, MakeWParam(40008, 1));

    // Return gives its control character through TranslateMessage.
    InjectKey(VK_RETURN, true);
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_TRUE(TranslateMessage(m));
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, static_cast<WParam>('\r'));
}

TEST_F(Windowing, CloseBoxBecomesTheSystemCloseAndEndsInQuit) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    g_quitOnDestroy = true;
    g_seen.clear();
    ASSERT_TRUE(InjectCloseBox(w));
    Msg m;
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_SYSCOMMAND);
    EXPECT_EQ(m.wParam, SC_CLOSE);
    PostMessage(w, WM_APP, 1, 2);  // dropped with its window
    DispatchMessage(m);
    EXPECT_EQ(Messages(),
              (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_ACTIVATE, WM_ACTIVATEAPP,
                                     WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessage(w, WM_APP, 0, 0));
    EXPECT_FALSE(GetMessage(m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(m, PM_REMOVE));
}

TEST_F(Windowing, TermSignalClosesTheMainWindow) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    std::raise(SIGTERM);
    Msg m;
    ASSERT_TRUE(GetMessage(m));
    // Closed, not asked to close: nothing can hold it up.
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, WM_CLOSE);
    // With no window left, the signal ends the loop.
    DestroyWindow(w);
    std::raise(SIGTERM);
    EXPECT_FALSE(GetMessage(m));
}

intptr_t PlainDialogProc(WindowId, uint32_t message, WParam, LParam) {
    return message == WM_INITDIALOG ? 1 : 0;
}

// A modal dialog stands centred over its owner's client area, and stays
// centred when the owner changes size while it is open (the window settings
// resize the window they are drawn in); over an area smaller than itself it
// keeps to the area's top left corner.
TEST_F(Windowing, AModalDialogStaysCentredOverItsOwner) {
    const WindowId owner = MakeWindow();
    ShowWindow(owner, SW_SHOW);
    DialogTemplate tpl;
    tpl.title = "settings";
    tpl.width = 460;
    tpl.height = 380;
    struct Case {
        int32_t width, height;  // the owner's size for the next pass
        Rect dialog;            // where the dialog stands in this pass
    };
    const std::vector<Case> cases = {
        {1920, 1080, Rect{90, 50, 550, 430}},  // as opened over 640 x 480
        {400, 300, Rect{730, 350, 1190, 730}},
        {640, 480, Rect{0, 0, 460, 380}},
        {640, 480, Rect{90, 50, 550, 430}},
    };
    std::vector<Rect> seen;
    SetDialogPassHook([&](WindowId dialog) {
        Rect r;
        GetWindowRect(dialog, r);
        seen.push_back(r);
        if (seen.size() == cases.size()) {
            EndDialog(dialog, 0);
            return;
        }
        const Case& c = cases[seen.size() - 1];
        SetWindowPos(owner, 0, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
    });
    DialogBoxParam(tpl, owner, PlainDialogProc, 0);
    SetDialogPassHook(nullptr);
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Rect& want = cases[i].dialog;
        EXPECT_TRUE(seen[i].left == want.left && seen[i].top == want.top &&
                    seen[i].right == want.right && seen[i].bottom == want.bottom)
            << "pass " << i << ": " << seen[i].left << "," << seen[i].top << " " << seen[i].Width()
            << "x" << seen[i].Height();
    }
}

// While a mouse button is held, whoever takes the press, a dialog keeps its
// place on the screen however its owner moves or changes size: a slider
// dragged in the window settings reads the pointer against the dialog, and the
// window they resize grows about its centre (here it is held at the screen's
// corner), so a dialog carried along slid under a pointer held still, which
// gave the slider a new value and the window a new size, to the slider's end.
// Let go, the dialog is centred. An owner that moves alone before carries the
// dialog along. Each pass does its step (taken from the queue at the next
// pass, after that pass has placed the dialog).
TEST_F(Windowing, AModalDialogKeepsItsPlaceOnTheScreenWhileAButtonIsHeld) {
    const WindowId owner = MakeWindow();  // at 100, 50, 640 x 480
    ShowWindow(owner, SW_SHOW);
    // The dialog's drawing takes every input event, as the menu strip does.
    SetSdlEventObserver(owner, [](const SDL_Event&) { return true; });
    DialogTemplate tpl;
    tpl.title = "settings";
    tpl.width = 460;
    tpl.height = 380;
    enum Step { kMove, kPress, kGrow, kNothing, kRelease, kEnd };
    struct Pass {
        Step step;
        Rect dialog;  // where the dialog stands in this pass
    };
    // Centred over 640 x 480; held where it stood on the screen once the
    // owner is at 0, 0 (it was at 300, 200); centred over 1920 x 1080.
    const Rect small{90, 50, 550, 430}, held{390, 250, 850, 630}, grown{730, 350, 1190, 730};
    const std::vector<Pass> passes = {
        {kMove, small},   {kPress, small},  {kGrow, small}, {kNothing, held},
        {kRelease, held}, {kNothing, held}, {kEnd, grown},
    };
    size_t at = 0;
    std::vector<Rect> seen;
    SetDialogPassHook([&](WindowId dialog) {
        Rect r;
        GetWindowRect(dialog, r);
        seen.push_back(r);
        switch (passes[at++].step) {
            case kMove:
                SetWindowPos(owner, 0, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                break;
            case kPress:
                InjectMouseButton(owner, 1, true, 300, 200);
                break;
            case kGrow:
                SetWindowPos(owner, 0, 0, 0, 1920, 1080, SWP_NOZORDER);
                break;
            case kRelease:
                InjectMouseButton(owner, 1, false, 300, 200);
                break;
            case kNothing:
                break;
            case kEnd:
                EndDialog(dialog, 0);
                break;
        }
    });
    DialogBoxParam(tpl, owner, PlainDialogProc, 0);
    SetDialogPassHook(nullptr);
    SetSdlEventObserver(owner, nullptr);
    ASSERT_EQ(seen.size(), passes.size());
    for (size_t i = 0; i < passes.size(); ++i) {
        const Rect& want = passes[i].dialog;
        EXPECT_TRUE(seen[i].left == want.left && seen[i].top == want.top &&
                    seen[i].right == want.right && seen[i].bottom == want.bottom)
            << "pass " << i << ": " << seen[i].left << "," << seen[i].top;
    }
}

// A dialog of no owner, as a start-up message box in a window of its own,
// that gets SIGTERM while it waits for its answer.
intptr_t TermOnInitProc(WindowId, uint32_t message, WParam, LParam) {
    if (message == WM_INITDIALOG) std::raise(SIGTERM);
    return message == WM_INITDIALOG ? 1 : 0;
}

// The box is no main window: SIGTERM ends its loop unanswered and closes the
// main window (here made, still hidden, as before the script shows it) or,
// when there is none yet, ends the message loop. The state lasts until the
// windowing stops.
TEST_F(Windowing, TermSignalEndsAnOwnerlessDialog) {
    DialogTemplate tpl;
    tpl.title = "box";
    tpl.width = 240;
    tpl.height = 120;
    DialogControl ok;
    ok.id = 1;
    ok.kind = DialogControlKind::DefaultButton;
    ok.text = "OK";
    ok.rect = Rect{130, 80, 226, 108};
    tpl.controls.push_back(ok);
    for (bool withMain : {true, false}) {
        SCOPED_TRACE(withMain ? "with the main window" : "before the main window");
        g_seen.clear();
        const WindowId main = withMain ? MakeWindow() : 0;
        EXPECT_FALSE(TermSignalTaken());
        EXPECT_EQ(DialogBoxParam(tpl, 0, TermOnInitProc, 0), 0);
        EXPECT_TRUE(TermSignalTaken());
        Msg m;
        if (withMain) {
            EXPECT_EQ(Count(WM_CLOSE), 1);
            EXPECT_FALSE(IsWindow(main));
        } else {
            EXPECT_FALSE(GetMessage(m));
        }
        WindowingShutdown();
        EXPECT_FALSE(TermSignalTaken());
        SetUp();
    }
}

TEST_F(Windowing, PaintIsMadeWhenNeededAndStopsOncePainted) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    Msg m;
    EXPECT_FALSE(PeekMessage(m, PM_REMOVE));
    InvalidateRect(w);
    PostMessage(w, WM_APP, 0, 0);
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_APP);  // posted messages come before the paint
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);  // still needed until painted
    PaintStruct ps;
    ASSERT_TRUE(BeginPaint(w, ps));
    EndPaint(w, ps);
    EXPECT_EQ(ps.paint.Width(), 640);
    EXPECT_FALSE(PeekMessage(m, PM_REMOVE));
    // A hidden window is not painted.
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w);
    EXPECT_FALSE(PeekMessage(m, PM_REMOVE));
}

TEST_F(Windowing, OwnedWindowsLiveInsideTheirOwnerAndGoWithIt) {
    WindowId main = MakeWindow(true);
    WindowId popup =
        CreateWindowEx(0, "TestWindow", "popup", WS_POPUP, 0, 0, 300, 20, main, 0, nullptr);
    ASSERT_NE(popup, 0u);
    EXPECT_EQ(GetParent(popup), main);
    EXPECT_NE(NativeWindow(main), nullptr);
    EXPECT_EQ(NativeWindow(popup), nullptr);  // drawn inside its owner
    EXPECT_FALSE(IsWindowVisible(popup));
    SetWindowPos(popup, HWND_TOPMOST, 10, 20, 300, 20, SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(popup));
    Rect r;
    GetWindowRect(popup, r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.Width(), 300);
    g_seen.clear();
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(popup));
    // The owned window went first.
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen.front().window, popup);
    EXPECT_EQ(g_seen.back().window, main);
    EXPECT_EQ(g_seen.back().message, WM_NCDESTROY);
}

TEST_F(Windowing, SystemMenuCloseItemAndMenuChanges) {
    WindowId w = MakeWindow();
    MenuId sys = GetSystemMenu(w, false);
    ASSERT_NE(sys, 0u);
    EXPECT_EQ(GetSystemMenu(w, false), sys);
    EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), 0u);
    EnableMenuItem(sys, SC_CLOSE, MF_GRAYED);
    EXPECT_EQ(GetMenuState(GetSystemMenu(w, false), SC_CLOSE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(GetSystemMenu(w, true), SC_CLOSE, MF_BYCOMMAND), 0u);

    // Adding a menu shrinks the client area by the strip and reports it.
    resources::MenuResource res;
    resources::FindMenu(108, res);
    MenuId menu = CreateMenuFromTemplate(res.items, res.count);
    g_seen.clear();
    ASSERT_TRUE(SetMenu(w, menu));
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_SIZE}));
    EXPECT_EQ(g_seen[0].lParam, MakeLParam(640, 480 - GetSystemMetrics(SM_CYMENU)));
    Rect rc{0, 0, 640, 460};
    AdjustWindowRect(rc, WS_POPUP, true);
    EXPECT_EQ(rc.Height(), 460 + GetSystemMetrics(SM_CYMENU));
    Point pt{0, 0};
    ClientToScreen(w, pt);
    EXPECT_EQ(pt.x, 100);
    EXPECT_EQ(pt.y, 50 + GetSystemMetrics(SM_CYMENU));
    ScreenToClient(w, pt);
    EXPECT_EQ(pt.y, 0);
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(menu));  // the window took its menu with it
}

TEST_F(Windowing, TouchReachesRegisteredWindowsOnly) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    g_seen.clear();
    InjectTouch(w, TOUCHEVENTF_DOWN, 0.5f, 0.25f);
    Drain();
    EXPECT_EQ(Count(WM_TOUCH), 0);
    ASSERT_TRUE(RegisterTouchWindow(w, 0));
    InjectTouch(w, TOUCHEVENTF_DOWN, 0.5f, 0.25f);
    Msg m;
    ASSERT_TRUE(PeekMessage(m, PM_REMOVE));
    ASSERT_EQ(m.message, WM_TOUCH);
    EXPECT_EQ(LoWord(m.wParam), 1u);
    TouchInput in;
    ASSERT_TRUE(GetTouchInputInfo(m.lParam, 1, &in));
    EXPECT_EQ(in.flags, TOUCHEVENTF_DOWN);
    EXPECT_EQ(in.x, (100 + 320) * 100);
    EXPECT_EQ(in.y, (50 + 120) * 100);
    EXPECT_TRUE(CloseTouchInputHandle(m.lParam));
    EXPECT_FALSE(GetTouchInputInfo(m.lParam, 1, &in));
}

TEST_F(Windowing, CursorPositionAndVisibility) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    ASSERT_TRUE(SetScreenCursorPos(150, 90));
    Point pt;
    ASSERT_TRUE(GetScreenCursorPos(pt));
    EXPECT_EQ(pt.x, 150);
    EXPECT_EQ(pt.y, 90);
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(SetCursor(IDC_SIZEWE), static_cast<uint32_t>(IDC_ARROW));
    EXPECT_EQ(SetCursor(12345), static_cast<uint32_t>(IDC_SIZEWE));
}

TEST_F(Windowing, ScreenSaverSwitch) {
    bool before = GetScreenSaverActive();
    SetScreenSaverActive(false);
    EXPECT_FALSE(GetScreenSaverActive());
    SetScreenSaverActive(true);
    EXPECT_TRUE(GetScreenSaverActive());
    SetScreenSaverActive(before);
}

TEST_F(Windowing, MessageBoxesAnswerAtOnceWithoutADisplay) {
    // Even with the headless switch off, the offscreen driver has nowhere to
    // show a box: it is logged and answered with its default.
    const char* headless = std::getenv("TAVROSEL_HEADLESS");
    std::string saved = headless != nullptr ? headless : "";
    unsetenv("TAVROSEL_HEADLESS");
    EXPECT_EQ(MessageBox("caption", "text", kMbYesNo | kMbDefButton2), kIdNo);
    EXPECT_EQ(MessageBox("caption", "text", kMbOkCancel), kIdOk);
    EXPECT_EQ(MessageBox("caption", "text", kMbOk | kMbIconError), kIdOk);
    if (headless != nullptr) setenv("TAVROSEL_HEADLESS", saved.c_str(), 1);
}

TEST_F(Windowing, ThreadedPostWakesAWaitingGetMessage) {
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostMessage(0, WM_APP + 1, 7, 8);
        PostQuitMessage(0);
    });
    Msg m;
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_APP + 1u);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(GetMessage(m));
    poster.join();
}

// The main thread's idle wait ends at once on input or a wake from another
// thread (a composed frame), however long it was given, and otherwise
// returns once its time is up.
TEST_F(Windowing, ThreadedIdleWaitEndsOnInputOrAWake) {
    WindowId w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    Drain();
    using Clock = std::chrono::steady_clock;
    auto waited = [](uint32_t ms) {
        const auto start = Clock::now();
        WaitForMessages(ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    // Generous bounds: a loaded machine is slow, but never 20 s slow.
    EXPECT_GE(waited(30), 20) << "nothing came: the time runs out";
    InjectKey('A', true);
    EXPECT_LT(waited(20000), 10000) << "input waiting";
    Drain();
    InjectKey('A', false);
    Drain();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        WakeMainThread();
    });
    EXPECT_LT(waited(20000), 10000) << "a wake";
    waker.join();
    Drain();
    DestroyWindow(w);
}

}  // namespace

// A session bus named by the session, or the user's own bus socket, is kept;
// with neither, none is named, so that the bus library does not fork the
// program to start one (a fork with threads running that could hang the
// start-up for good).
TEST(SessionBus, NoneIsNamedToStartWhenTheSessionHasNone) {
    TempDir withBus, withoutBus;
    withBus.Write("bus", "");
    const struct {
        const char* name;
        const char* address;  // nullptr: unset
        const TempDir* runtime;
        const char* expected;  // nullptr: unset
    } cases[] = {
        {"named", "unix:path=/run/user/1000/bus", &withoutBus, "unix:path=/run/user/1000/bus"},
        {"socket in the runtime folder", nullptr, &withBus, nullptr},
        {"empty and no socket", "", &withoutBus, "disabled:"},
        {"none and no runtime folder", nullptr, nullptr, "disabled:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.address != nullptr)
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.runtime != nullptr)
            setenv("XDG_RUNTIME_DIR", c.runtime->Path().c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        NameNoSessionBusToStart();
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.expected == nullptr)
            EXPECT_EQ(now, nullptr);
        else
            EXPECT_STREQ(now, c.expected);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
}

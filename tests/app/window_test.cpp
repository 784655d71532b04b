// CWindow and the input objects on a real window (SDL's offscreen driver).
#include "app/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/message_pump.h"
#include "app/view_object.h"
#include "platform/cursor.h"
#include "platform/input_inject.h"
#include "platform/sync.h"

using namespace plat;

namespace {

class Recorder : public IWinHook {
public:
    explicit Recorder(uint32_t consume = 0) : consume_(consume) {}
    uint32_t Hook(WindowId, uint32_t message, WParam, LParam) override {
        seen.push_back(message);
        return message == consume_ ? 1 : 0;
    }
    std::vector<uint32_t> seen;

private:
    uint32_t consume_;
};

void Pump() {
    Msg m;
    for (int guard = 0; guard < 1000 && PeekMessage(m, PM_REMOVE); ++guard) DispatchMessage(m);
}

uint32_t g_now = 0;

class AppWindow : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        g_now = 5000;
        SetClockForTesting([] { return g_now; });
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        WindowingShutdown();
    }

    static WINDOW_PARAMS Params(const char* cls) {
        WINDOW_PARAMS p;
        p.className = cls;
        p.title = "タイトル";
        p.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        p.x = 100;
        p.y = 50;
        p.width = 640;
        p.height = 480;
        return p;
    }

    // Makes and shows a window of class `cls` with the mouse on its hooks.
    static void ShowWithMouse(CWindow& window, CApiMouse& mouse, const char* cls) {
        window.HookList().Add(&mouse);
        window.Create(Params(cls));
        mouse.Attach(nullptr, window.GetHandle());
        window.Show(SW_SHOW);
        Pump();
    }
};

TEST_F(AppWindow, HooksSeeCreationAndDecideWhatTheDefaultHandlingGets) {
    CWindow window;
    Recorder first, closer(WM_CLOSE);
    window.HookList().Add(&first);
    window.HookList().Add(&closer);
    window.Create(Params("VELMOR"));
    ASSERT_NE(window.GetHandle(), 0u);
    EXPECT_EQ(GetWindowText(window.GetHandle()), "タイトル");
    // WM_CREATE reaches the hooks through the creation parameter.
    ASSERT_FALSE(first.seen.empty());
    EXPECT_EQ(first.seen[0], WM_CREATE);

    window.Show(SW_SHOW);
    EXPECT_TRUE(window.IsVisible());
    // The close box: no hook takes WM_SYSCOMMAND, the default turns it into
    // WM_CLOSE, which the second hook consumes: the window stays.
    InjectCloseBox(window.GetHandle());
    Pump();
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    EXPECT_NE(std::find(closer.seen.begin(), closer.seen.end(), WM_CLOSE), closer.seen.end());

    // Without the consumer the default destroys it.
    window.HookList().Remove(&closer);
    SendMessage(window.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window.GetHandle()));
    EXPECT_EQ(first.seen.back(), WM_NCDESTROY);
    window.Destroy();  // the class goes; the window is already gone
}

TEST_F(AppWindow, CreationFailuresAreReported) {
    CWindow a, b;
    a.Create(Params("Twice"));
    try {
        b.Create(Params("Twice"));
        FAIL() << "no exception";
    } catch (const CExecException& e) {
        EXPECT_EQ(e.Str(), "Failed to create the Register Window");
    }
    CWindow c;
    WINDOW_PARAMS bad = Params("Orphan");
    bad.parent = 0xDEAD;  // no such owner
    try {
        c.Create(bad);
        FAIL() << "no exception";
    } catch (const CExecException& e) {
        EXPECT_EQ(e.Str(), "Failed to create the Create Window Object");
    }
    // The class of the failed window was given back: it can be made again.
    c.Create(Params("Orphan"));
    a.Destroy();
    c.Destroy();
}

TEST_F(AppWindow, AWindowOutlivingItsObjectGetsTheDefaultHandling) {
    WindowId handle = 0;
    Recorder rec;
    {
        CWindow window;
        window.HookList().Add(&rec);
        window.Create(Params("Outlived"));
        handle = window.GetHandle();
    }
    size_t before = rec.seen.size();
    SendMessage(handle, WM_APP, 0, 0);  // must not reach the freed object
    EXPECT_EQ(rec.seen.size(), before);
    EXPECT_TRUE(DestroyWindow(handle));
}

TEST_F(AppWindow, PlaceClientCountsTheMenuStrip) {
    CWindow window;
    window.Create(Params("Placed"));
    ASSERT_TRUE(window.PlaceClient(800, 450));
    Rect rc;
    window.GetClientRect(rc);
    EXPECT_EQ(rc.Width(), 800);
    EXPECT_EQ(rc.Height(), 450);
    const MenuTemplateItem items[] = {{0, MF_POPUP, 0, "a"}, {1, 0, 1, "b"}};
    ASSERT_TRUE(window.SetMenu(CreateMenuFromTemplate(items, 2)));
    EXPECT_TRUE(window.HasMenu());
    ASSERT_TRUE(window.PlaceClient(800, 450));
    window.GetClientRect(rc);
    EXPECT_EQ(rc.Height(), 450);
    window.GetWindowRect(rc);
    EXPECT_EQ(rc.Height(), 450 + GetSystemMetrics(SM_CYMENU));
    window.Destroy();
}

TEST_F(AppWindow, MouseTakesTheCaptureAndLatchesThroughTheWindow) {
    CWindow window;
    CApiMouse mouse;
    ShowWithMouse(window, mouse, "MouseWin");
    InjectMouseButton(window.GetHandle(), 1, true, 10, 10);
    Pump();
    EXPECT_EQ(mouse.IsLeftDown(), 1u);
    EXPECT_EQ(GetCapture(), window.GetHandle());
    InjectMouseButton(window.GetHandle(), 1, false, 700, 10);  // released outside
    Pump();
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(mouse.GetLeftClick(), 1u);
    // A press while another window holds the capture is ignored.
    CWindow other;
    other.Create(Params("Other"));
    SetCapture(other.GetHandle());
    mouse.Hook(window.GetHandle(), WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(mouse.IsRightDown(), 0u);
    ReleaseCapture();
    window.HookList().Remove(&mouse);
    other.Destroy();
    window.Destroy();
}

// The screens read the buttons between pump passes. A button reads as down
// while held, and a press taken in a pass reads as down until the next pass
// begins, released or not; the click is latched at the release.
TEST_F(AppWindow, APressReadsAsDownForThePassThatTookIt) {
    CWindow window;
    CApiMouse mouse;
    ShowWithMouse(window, mouse, "PassWin");
    const WindowId w = window.GetHandle();
    struct Case {
        int button;
        uint32_t (CApiMouse::*down)();
        uint32_t (CApiMouse::*click)();
    };
    const Case cases[] = {
        {1, &CApiMouse::IsLeftDown, &CApiMouse::GetLeftClick},
        {3, &CApiMouse::IsRightDown, &CApiMouse::GetRightClick},
        {2, &CApiMouse::IsMiddleDown, &CApiMouse::GetMiddleClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Held over several passes: down until the pass that takes the release.
        InjectMouseButton(w, c.button, true, 10, 10);
        while (PumpMessagePass(w, {}) != 0 && (mouse.*c.down)() == 0) {
        }
        EXPECT_EQ((mouse.*c.down)(), 1u);
        PumpMessagePass(w, {});
        EXPECT_EQ((mouse.*c.down)(), 1u);
        InjectMouseButton(w, c.button, false, 10, 10);
        PumpMessagePass(w, {});
        EXPECT_EQ((mouse.*c.down)(), 0u);
        EXPECT_EQ((mouse.*c.click)(), 1u);
        mouse.ClearClicks();
        // Pressed and released in one pass: down for that pass, clicked.
        InjectMouseButton(w, c.button, true, 10, 10);
        InjectMouseButton(w, c.button, false, 10, 10);
        PumpMessagePass(w, {});
        EXPECT_EQ((mouse.*c.down)(), 1u);
        EXPECT_EQ((mouse.*c.click)(), 1u);
        PumpMessagePass(w, {});
        EXPECT_EQ((mouse.*c.down)(), 0u);
        mouse.ClearClicks();
        // Pressed, released and moved on before a pass: the pass ends at the
        // release, with the pointer read where the click was made.
        InjectMouseButton(w, c.button, true, 30, 40);
        InjectMouseButton(w, c.button, false, 30, 40);
        InjectMouseMove(w, 200, 100);
        PumpMessagePass(w, {});
        Point pt;
        mouse.GetCursorPos(pt);
        EXPECT_EQ((mouse.*c.down)(), 1u);
        EXPECT_EQ(pt.x, 30);
        EXPECT_EQ(pt.y, 40);
        PumpMessagePass(w, {});
        mouse.GetCursorPos(pt);
        EXPECT_EQ((mouse.*c.down)(), 0u);
        EXPECT_EQ(pt.x, 200);
        EXPECT_EQ(pt.y, 100);
        InjectMouseMove(w, 10, 10);
        PumpMessagePass(w, {});
        mouse.ClearClicks();
    }
    window.HookList().Remove(&mouse);
    window.Destroy();
}

TEST_F(AppWindow, TouchTapsHoldsAndDrags) {
    CWindow window;
    CApiMouse mouse;
    ShowWithMouse(window, mouse, "TouchWin");
    WindowId w = window.GetHandle();
    auto touch = [&](uint32_t kind, float x, float y) {
        InjectTouch(w, kind, x, y);
        Pump();
    };

    touch(TOUCHEVENTF_DOWN, 0.5f, 0.5f);
    Point pt;
    GetScreenCursorPos(pt);
    EXPECT_EQ(pt.x, 100 + 320);  // the cursor follows the finger
    g_now += 499;
    touch(TOUCHEVENTF_UP, 0.5f, 0.5f);
    EXPECT_EQ(mouse.GetTouchTap(), 1u);
    EXPECT_EQ(mouse.GetTouchHold(), 0u);
    g_now += 1000;
    EXPECT_EQ(mouse.GetTouchTap(), 0u);  // latched for one second only
    mouse.ResetTouch(0);

    touch(TOUCHEVENTF_DOWN, 0.5f, 0.5f);
    g_now += 500;
    touch(TOUCHEVENTF_UP, 0.5f, 0.5f);
    EXPECT_EQ(mouse.GetTouchTap(), 0u);
    EXPECT_EQ(mouse.GetTouchHold(), 1u);
    mouse.ResetTouch(1);

    // 11 pixels away is a drag: neither tap nor hold.
    touch(TOUCHEVENTF_DOWN, 0.5f, 0.5f);
    touch(TOUCHEVENTF_MOVE, 0.5f + 10.0f / 640.0f, 0.5f);
    EXPECT_EQ(mouse.GetTouchState(), 0u);
    touch(TOUCHEVENTF_MOVE, 0.5f + 11.0f / 640.0f, 0.5f);
    EXPECT_EQ(mouse.GetTouchState(), 1u);
    g_now += 100;
    touch(TOUCHEVENTF_UP, 0.5f + 11.0f / 640.0f, 0.5f);
    EXPECT_EQ(mouse.GetTouchTap(), 0u);
    EXPECT_EQ(mouse.GetTouchHold(), 0u);
    EXPECT_EQ(mouse.GetTouchState(), 0u);
    window.HookList().Remove(&mouse);
    window.Destroy();
}

TEST_F(AppWindow, RotatedCursorPlacementIsTheInverseOfItsReading) {
    CWindow window;
    window.Create(Params("Rotated"));
    CApiMouse mouse;
    mouse.Attach(nullptr, window.GetHandle());
    struct Output : CApiMouse::IOutputHeight {
        int32_t OutputHeight() override { return 720; }
    } output;
    mouse.SetRotation(true, &output);
    mouse.SetCursorPos(100, 200);
    // Turned back: client (200, 720 - 100).
    Point screen;
    GetScreenCursorPos(screen);
    EXPECT_EQ(screen.x, 100 + 200);
    EXPECT_EQ(screen.y, 50 + 620);
    Point read;
    mouse.GetCursorPos(read);
    EXPECT_EQ(read.x, 100);
    EXPECT_EQ(read.y, 200);

    // The platform's client-coordinate calls (hot-spot warps) go through the
    // mouse, rotation included.
    plat::SetCursorPos(10, 20);
    GetScreenCursorPos(screen);
    EXPECT_EQ(screen.x, 100 + 20);
    EXPECT_EQ(screen.y, 50 + 710);
    int cx = 0, cy = 0;
    plat::GetCursorPos(&cx, &cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 20);

    mouse.SetRotation(false, nullptr);
    mouse.SetCursorPos(30, 40);
    mouse.GetCursorPos(read);
    EXPECT_EQ(read.x, 30);
    EXPECT_EQ(read.y, 40);
    window.Destroy();
}

TEST_F(AppWindow, ShiftAndCtrlCodesFollowTheKeyboardItself) {
    CWindow window;
    CApiKeyboard kb;
    window.HookList().Add(&kb);
    window.Create(Params("KeyWin"));
    window.Show(SW_SHOW);
    kb.Enable();
    CViewObject view;
    view.keyboard = &kb;
    InjectKey(VK_RCONTROL, true);
    Pump();
    EXPECT_NE(kb.IsKeyDown(0x9D), 0u);
    EXPECT_EQ(kb.IsKeyDown(0x1D), 0u);
    EXPECT_EQ(view.IsInputCode(INPUT_CTRL, 0), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_SHIFT, 0), 0u);
    InjectKey(VK_LSHIFT, true);
    InjectKey('A', true);
    Pump();
    EXPECT_EQ(view.IsInputCode(INPUT_SHIFT, 0), 1u);
    EXPECT_NE(view.IsInputCode(0x1E, 0), 0u);
    InjectKey(VK_LSHIFT, false);
    // Through the application's pump: A, pressed in an earlier pass, reads
    // as down only while held.
    while (PumpMessagePass(window.GetHandle(), {}) != 0) {
    }
    EXPECT_EQ(view.IsInputCode(INPUT_SHIFT, 0), 0u);
    EXPECT_EQ(view.IsInputCode(0x1E, 0), 0u);  // Shift's release dropped A
    EXPECT_EQ(view.IsInputCode(INPUT_CTRL, 0), 1u);
    InjectKey(VK_RCONTROL, false);
    Pump();
    EXPECT_EQ(view.IsInputCode(INPUT_CTRL, 0), 0u);
    window.HookList().Remove(&kb);
    window.Destroy();
}

}  // namespace

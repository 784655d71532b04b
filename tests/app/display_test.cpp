// The display-mode handler on a real window (SDL's offscreen driver) with a
// stand-in for the device's full-screen switch.
#include "app/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "tests/tools/fake_settings.h"

using namespace plat;

namespace {

CDisplay* g_display = nullptr;

LResult Proc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    if (g_display != nullptr && g_display->Hook(window, message, wParam, lParam) != 0) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

class DisplayTest : public testing::Test, public IDisplayHost {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        WindowClass cls;
        cls.name = "DisplayTest";
        cls.proc = Proc;
        RegisterWindowClass(cls);
        window = CreateWindowEx(0, "DisplayTest", "t",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 640, 360,
                                0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ShowWindow(window, SW_SHOW);
    }
    void TearDown() override {
        g_display = nullptr;
        display.reset();
        WindowingShutdown();
    }

    void Make() {
        display = std::make_unique<CDisplay>(*this);
        g_display = display.get();
        display->Init(window);
    }
    int Status() { return settings.Get("/Screen/Status", 0); }

    // IDisplayHost: a recording device.
    int32_t ColorDepth() override { return depth; }
    bool ToggleFullScreen(bool) override {
        ++toggles;
        if (!toggleWorks) return false;
        deviceFull = !deviceFull;
        return true;
    }
    bool IsRealFullScreen() override { return deviceFull && real; }
    void RedrawAndPresent() override { ++redraws; }
    void ClosePopupMenu() override { ++popupCloses; }
    void DisableKeyboard() override { ++keyboardOffs; }
    void Sleep(uint32_t ms) override { slept += ms; }

    FakeSettings settings;
    WindowId window = 0;
    std::unique_ptr<CDisplay> display;
    int32_t depth = 32;
    bool toggleWorks = true;
    bool deviceFull = false;
    bool real = false;
    int toggles = 0, redraws = 0, popupCloses = 0, keyboardOffs = 0;
    uint32_t slept = 0;
};

using Step = std::function<void(CDisplay&)>;

// Every transition from each mode, with the device switch working or failing.
TEST_F(DisplayTest, Transitions) {
    const Step full = [](CDisplay& d) { d.EnterFullScreen(); };
    const Step win = [](CDisplay& d) { d.EnterWindow(); };
    const Step minimize = [](CDisplay& d) { d.Minimize(); };
    const Step toWindow = [](CDisplay& d) { d.Restore(true); };
    const Step rebuild = [](CDisplay& d) { d.Restore(false); };
    const Step none = [](CDisplay&) {};
    struct Case {
        const char* name;
        Step setup;
        Step action;
        bool works;
        int32_t mode;
        int status;  // "/Screen/Status" after the action (0: not written by it)
        int toggles;
        bool wasFull;
        bool deviceFull;
    };
    const Case cases[] = {
        {"window -> full", none, full, true, 2, 2, 1, false, true},
        {"window -> full fails", none, full, false, 1, 0, 1, false, false},
        {"full -> full", full, full, true, 2, 0, 0, false, true},
        {"full -> window", full, win, true, 1, 1, 1, false, false},
        {"full -> window fails", full, win, false, 2, 0, 1, false, true},
        {"window -> window", none, win, true, 1, 1, 0, false, false},
        {"window -> minimised", none, minimize, true, 3, 3, 0, false, false},
        {"full -> minimised", full, minimize, true, 3, 3, 1, true, false},
        {"minimised -> minimised", minimize, minimize, true, 3, 0, 0, false, false},
        {"minimised from full, restore", [&](CDisplay& d) { full(d), minimize(d); }, toWindow, true,
         2, 2, 1, false, true},
        {"minimised from window, restore", minimize, toWindow, true, 1, 1, 0, false, false},
        {"full, restore to window", full, toWindow, true, 1, 1, 1, false, false},
        {"full, restore rebuilds", full, rebuild, true, 2, 2, 2, false, true},
        {"window, restore", none, toWindow, true, 1, 0, 0, false, false},
        {"minimised, enter full", minimize, full, true, 2, 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceFull = false;
        toggleWorks = true;
        Make();
        c.setup(*display);
        settings.Set("/Screen/Status", 0);
        toggles = 0;
        toggleWorks = c.works;
        c.action(*display);
        EXPECT_EQ(display->GetMode(), c.mode);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(toggles, c.toggles);
        EXPECT_EQ(display->WasFullScreen(), c.wasFull);
        EXPECT_EQ(deviceFull, c.deviceFull);
        EXPECT_FALSE(display->IsGuarded());
        // Leave the window shown and restored for the next case.
        ShowWindow(window, SW_RESTORE);
    }
}

// The window-menu commands and size messages, and the guard against a
// second switch while one runs.
TEST_F(DisplayTest, HookAndGuard) {
    Make();
    EXPECT_EQ(display->Hook(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1u);
    EXPECT_EQ(display->GetMode(), 2);
    EXPECT_EQ(toggles, 1);
    // Restore from the window menu in full screen rebuilds the full screen.
    EXPECT_EQ(display->Hook(window, WM_SYSCOMMAND, SC_RESTORE, 0), 1u);
    EXPECT_EQ(display->GetMode(), 2);
    EXPECT_EQ(toggles, 3);
    // Swallowed while a change runs.
    display->Restore(true);
    ASSERT_EQ(display->GetMode(), 1);
    toggles = 0;
    display->SetGuard(true);
    EXPECT_EQ(display->Hook(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1u);
    EXPECT_EQ(display->Hook(window, WM_SIZE, SIZE_MAXIMIZED, 0), 1u);
    display->Restore(false);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(display->GetMode(), 1);
    // Minimising clears the guard and turns the keyboard off.
    EXPECT_EQ(display->Hook(window, WM_SIZE, SIZE_MINIMIZED, 0), 1u);
    EXPECT_EQ(display->GetMode(), 3);
    EXPECT_FALSE(display->IsGuarded());
    EXPECT_GE(keyboardOffs, 1);
    // A size message that restores a window minimised from a window does nothing.
    EXPECT_EQ(display->Hook(window, WM_SIZE, SIZE_RESTORED, 0), 1u);
    EXPECT_EQ(display->GetMode(), 3);
    // Other messages pass.
    EXPECT_EQ(display->Hook(window, WM_SYSCOMMAND, SC_MOVE, 0), 0u);
    EXPECT_EQ(display->Hook(window, WM_PAINT, 0, 0), 0u);
}

TEST_F(DisplayTest, RealModeChangeWaitsAndPumps) {
    real = true;
    Make();
    display->EnterFullScreen();
    EXPECT_EQ(slept, 1000u);
    EXPECT_EQ(display->GetMode(), 2);
    real = false;
    display->EnterWindow();
    display->EnterFullScreen();
    EXPECT_EQ(slept, 1000u);  // virtual full screen does not wait
}

// Keys that come while the display switches stay queued for the main loop
// (which reads Alt+Enter as the menu's accelerator), in their order; the
// switch's own pass serves the window's other messages.
TEST_F(DisplayTest, KeysPressedDuringASwitchAreLeftForTheMainLoop) {
    Make();
    display->EnterFullScreen();
    // Nothing else of the switches above is left waiting.
    Msg msg;
    for (int i = 0; i < 100 && PeekMessage(msg, PM_REMOVE); ++i) DispatchMessage(msg);
    PostMessage(window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessage(window, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001);
    PostMessage(window, WM_USER + 7, 0, 0);
    PostMessage(window, WM_KEYUP, VK_RETURN, static_cast<LParam>(0xC01C0001u));
    display->EnterWindow();
    EXPECT_EQ(display->GetMode(), 1);
    std::vector<std::pair<uint32_t, WParam>> left;
    for (int i = 0; i < 100 && PeekMessage(msg, PM_REMOVE); ++i) {
        if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR)
            left.emplace_back(msg.message, msg.wParam);
        else
            DispatchMessage(msg);
    }
    const std::vector<std::pair<uint32_t, WParam>> keys{
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(left, keys);
}

TEST_F(DisplayTest, InitChecksDepthAndLimitsAndResumesFullScreen) {
    depth = 16;
    try {
        Make();
        FAIL() << "a 16-bit desktop was accepted";
    } catch (const CExecException& e) {
        EXPECT_EQ(e.Str(), "Display Setting Full Color or True Color");
    }
    depth = 24;
    settings.Set("/Screen/Original/Width", 1280);
    settings.Set("/Screen/Original/Height", 720);
    settings.Set("/Screen/Status", 2);
    Make();
    EXPECT_EQ(display->MaxRect().Width(), 2560);
    EXPECT_EQ(display->MaxRect().Height(), 1440);
    EXPECT_EQ(display->MinRect().Width(), 640);
    EXPECT_EQ(display->MinRect().Height(), 360);
    // Full screen is asked for once the message loop runs.
    Msg msg;
    bool asked = false;
    for (int guard = 0; guard < 1000 && PeekMessage(msg, PM_REMOVE); ++guard) {
        if (msg.message == WM_COMMAND && msg.window == window &&
            LoWord(msg.wParam) == CDisplay::kFullScreenCommand)
            asked = true;
        DispatchMessage(msg);
    }
    EXPECT_TRUE(asked);
}

}  // namespace

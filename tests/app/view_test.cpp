// The main window's own handling, its menu window and one pass of the pump,
// on SDL's offscreen driver.
#include "app/view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/input.h"
#include "app/message_pump.h"
#include "app/view_object.h"
#include "platform/input_inject.h"

using namespace plat;

namespace {

// One hooked message: its number and word parameter, with the long parameter dropped.
struct Seen {
    uint32_t message;
    WParam wParam;
};

class Recorder : public IWinHook {
public:
    // Logs every message passed to the hooks, in arrival order, and returns 0.
    uint32_t Hook(WindowId, uint32_t message, WParam wParam, LParam) override {
        seen.push_back(Seen{message, wParam});
        return 0;
    }
    // Counts the messages matching both number and word parameter; the overload below matches the
    // number alone.
    int Count(uint32_t message, WParam wParam) const {
        int n = 0;
        for (const Seen& s : seen) n += s.message == message && s.wParam == wParam;
        return n;
    }
    int Count(uint32_t message) const {
        int n = 0;
        for (const Seen& s : seen) n += s.message == message;
        return n;
    }
    std::vector<Seen> seen;
};

class View : public testing::Test {
protected:
    void SetUp() override {
        // The offscreen SDL driver is tried first, and the dummy driver only if windowing fails to
        // start with it.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        view = CVelmorView::GetInstance();
        // The recorder is hooked before Create, so it sees WM_CREATE as its first message; the
        // keyboard is hooked only after creation.
        view->HookList().Add(&recorder);
        view->Create("ゲーム", 640, 480);
        GetViewObject()->keyboard = &keyboard;
        view->HookList().Add(&keyboard);
    }
    void TearDown() override {
        // The view is deleted before the keyboard pointer is cleared and the view object deleted,
        // and windowing is shut down last.
        CVelmorView::DeleteInstance();
        GetViewObject()->keyboard = nullptr;
        DeleteViewObject();
        WindowingShutdown();
    }
    void Pass() { PumpMessagePass(view->GetHandle(), view->GetAccelerators()); }
    // Stops at the first pass that returns 0, and after 100 passes at most, so a steady stream of
    // messages cannot keep it running.
    void PumpAll() {
        for (int i = 0; i < 100; ++i) {
            if (PumpMessagePass(view->GetHandle(), view->GetAccelerators()) == 0) break;
        }
    }

    CVelmorView* view = nullptr;
    Recorder recorder;
    CApiKeyboard keyboard;
};

TEST_F(View, CreationGivesTheWindowItsMenuAcceleratorsAndPlace) {
    WindowId w = view->GetHandle();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(recorder.seen.front().message, WM_CREATE);
    EXPECT_EQ(view->GetAccelerators().size(), 3u);
    EXPECT_NE(GetMenuState(GetMenu(w), 40002, MF_BYCOMMAND), kMenuItemNotFound);
    Rect rc;
    GetClientRect(w, rc);
    EXPECT_EQ(rc.Width(), 640);
    EXPECT_EQ(rc.Height(), 480);
    GetWindowRect(w, rc);
    // The window is centred across the screen: with a 1920-pixel screen, (1920 - 640) / 2 puts its
    // left edge at 640.
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    // The outer height is the 480-pixel client area plus one menu bar, with no further frame
    // height counted.
    EXPECT_EQ(rc.Height(), 480 + GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(GetWindowText(w), "ゲーム");
    std::string manual = CVelmorView::GetManualPath().Str();
    // The 19 characters compared are exactly "manual\screen1.html".
    EXPECT_EQ(manual.substr(manual.size() - 19), "manual\\screen1.html");
}

TEST_F(View, ActivationSetsTheStatusAndSwitchesTheKeyboard) {
    struct CountingHost : IViewHost {
        void RedrawAndPresent() override { ++redraws; }
        int DisplayMode() override { return 1; }
        int redraws = 0;
    } host;
    int& redraws = host.redraws;
    view->SetHost(&host);
    WindowId w = view->GetHandle();
    // Show marks the view active and redraws once at once; the first paint adds at least one more
    // redraw.
    view->Show(SW_SHOW);
    EXPECT_EQ(*view->GetStatus() & CVelmorView::kStatusActive, CVelmorView::kStatusActive);
    EXPECT_EQ(redraws, 1);
    InjectKey('A', true);
    PumpAll();
    EXPECT_NE(keyboard.IsKeyDown(0x1E), 0u);
    EXPECT_GE(redraws, 2);  // the first paint
    // Losing focus clears the active bit and releases held keys; regaining focus does not press
    // them again.
    InjectFocus(w, false);
    PumpAll();
    EXPECT_EQ(*view->GetStatus() & CVelmorView::kStatusActive, 0u);
    EXPECT_EQ(keyboard.IsKeyDown(0x1E), 0u);  // all keys released
    InjectFocus(w, true);
    PumpAll();
    EXPECT_EQ(*view->GetStatus() & CVelmorView::kStatusActive, CVelmorView::kStatusActive);
    EXPECT_EQ(keyboard.IsKeyDown(0x1E), 0u);

    DestroyWindow(w);
    EXPECT_EQ(*view->GetStatus() & CVelmorView::kStatusDestroyed, CVelmorView::kStatusDestroyed);
    view->SetHost(nullptr);
}

TEST_F(View, ClosingAsksToQuitAndTheIconDoesNothing) {
    WindowId w = view->GetHandle();
    view->Show(SW_SHOW);
    PumpAll();
    recorder.seen.clear();
    // The close box becomes a quit command and is consumed, so the window stays alive and the
    // hooks never see WM_SYSCOMMAND.
    InjectCloseBox(w);
    PumpAll();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(recorder.Count(WM_COMMAND, CVelmorView::kQuitCommand), 1);
    EXPECT_EQ(recorder.Count(WM_SYSCOMMAND), 0);  // consumed by the view
    // Clicks on the system-menu icon return 1 and never reach the hooks, while a caption click
    // returns 0 and does reach them.
    EXPECT_EQ(SendMessage(w, WM_NCLBUTTONDBLCLK, HTSYSMENU, 0), 1);
    EXPECT_EQ(SendMessage(w, WM_NCLBUTTONDOWN, HTSYSMENU, 0), 1);
    EXPECT_EQ(recorder.Count(WM_NCLBUTTONDBLCLK), 0);
    EXPECT_EQ(SendMessage(w, WM_NCLBUTTONDOWN, HTCAPTION, 0), 0);
    EXPECT_EQ(recorder.Count(WM_NCLBUTTONDOWN), 1);
}

TEST_F(View, OnePumpPassStopsAtSystemKeysPaintsAndMoves) {
    WindowId w = view->GetHandle();
    view->Show(SW_SHOW);
    PumpAll();
    recorder.seen.clear();

    // F1 is an accelerator and still reaches the hooks as a key; its release
    // ends the pass, the move the next one.
    InjectKey(VK_F1, true);
    InjectKey(VK_F1, false);
    InjectMouseMove(w, 5, 40);
    InjectKey('B', true);
    Pass();
    EXPECT_EQ(recorder.Count(WM_COMMAND, MakeWParam(40008, 1)), 1);
    EXPECT_EQ(recorder.Count(WM_KEYDOWN, VK_F1), 1);
    EXPECT_EQ(recorder.Count(WM_MOUSEMOVE), 0);
    Pass();
    EXPECT_EQ(recorder.Count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(recorder.Count(WM_KEYDOWN, 'B'), 0);  // left for the next pass
    Pass();
    EXPECT_EQ(recorder.Count(WM_KEYDOWN, 'B'), 1);
    InjectKey('B', false);
    // The wheel ends a pass too.
    InjectMouseWheel(w, 1);
    InjectKey('B', true);
    EXPECT_EQ(PumpMessagePass(w, view->GetAccelerators()), 1);  // the 'B' release
    EXPECT_EQ(PumpMessagePass(w, view->GetAccelerators()), 1);  // the wheel
    Pass();
    EXPECT_EQ(recorder.Count(WM_KEYDOWN, 'B'), 2);
    InjectKey('B', false);
    Pass();

    // Alt+F4: system keys go to the accelerators alone, one per pass.
    recorder.seen.clear();
    // With Alt held, Alt alone gives no command. F4 then gives the quit command, and no
    // WM_SYSKEYDOWN or WM_SYSKEYUP reaches the hooks.
    InjectKey(VK_LMENU, true);
    InjectKey(VK_F4, true);
    EXPECT_EQ(PumpMessagePass(w, view->GetAccelerators()), 1);  // Alt
    EXPECT_EQ(recorder.Count(WM_COMMAND), 0);
    EXPECT_EQ(PumpMessagePass(w, view->GetAccelerators()), 1);
    EXPECT_EQ(recorder.Count(WM_COMMAND, MakeWParam(CVelmorView::kQuitCommand, 1)), 1);
    EXPECT_EQ(recorder.Count(WM_SYSKEYDOWN), 0);
    InjectKey(VK_F4, false);
    InjectKey(VK_LMENU, false);
    PumpAll();
    EXPECT_EQ(recorder.Count(WM_SYSKEYUP), 0);

    // Alt+Enter.
    InjectKey(VK_LMENU, true);
    InjectKey(VK_RETURN, true);
    PumpAll();
    EXPECT_EQ(recorder.Count(WM_COMMAND, MakeWParam(40011, 1)), 1);
}

TEST_F(View, TheMenuWindowShowsOverThePictureAndForwardsCommands) {
    WindowId w = view->GetHandle();
    view->Show(SW_SHOW);
    PumpAll();
    CPopUpMenu* popup = view->GetPopupMenu();
    ASSERT_NE(popup, nullptr);
    WindowId p = popup->GetHandle();
    EXPECT_EQ(GetParent(p), w);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_NE(GetMenuState(GetMenu(p), 40045, MF_BYCOMMAND), kMenuItemNotFound);

    // Only the top of the given rect is used: the left edge and width come from the main window's
    // client area (-10 and 1000 give the client origin and 640 wide), and the height is one menu
    // bar.
    popup->Show(Rect{-10, 30, 1000, 500});
    EXPECT_TRUE(popup->IsVisible());
    Rect pr;
    GetWindowRect(p, pr);
    Point origin{0, 0};
    ClientToScreen(w, origin);
    EXPECT_EQ(pr.left, origin.x);
    EXPECT_EQ(pr.top, origin.y + 30);
    EXPECT_EQ(pr.Width(), 640);
    EXPECT_EQ(pr.Height(), GetSystemMetrics(SM_CYMENU));

    recorder.seen.clear();
    // Both calls return 1 and are posted to the main window rather than sent. The hooks see them
    // only after pumping, with SC_CLOSE turned into the quit command, and the menu window stays
    // alive.
    EXPECT_EQ(SendMessage(p, WM_COMMAND, 40009, 0), 1);
    EXPECT_EQ(SendMessage(p, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
    EXPECT_EQ(recorder.Count(WM_COMMAND), 0);  // posted, not sent
    PumpAll();
    EXPECT_EQ(recorder.Count(WM_COMMAND, 40009), 1);
    EXPECT_EQ(recorder.Count(WM_COMMAND, CVelmorView::kQuitCommand), 1);
    EXPECT_TRUE(IsWindow(p));

    *view->GetStatus() |= CVelmorView::kStatusClosePopup;
    view->ClosePopupMenu();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(*view->GetStatus() & CVelmorView::kStatusClosePopup, 0u);
}

}  // namespace

#include "app/input.h"

#include <gtest/gtest.h>

#include "app/message_pump.h"
#include "app/view_object.h"
#include "platform/input_map.h"
#include "platform/sync.h"

using namespace plat;

namespace {

uint32_t g_now = 0;

class Input : public testing::Test {
protected:
    void SetUp() override {
        g_now = 10000;
        SetClockForTesting([] { return g_now; });
    }
    void TearDown() override { SetClockForTesting(nullptr); }

    void Send(IWinHook& hook, uint32_t message, WParam wParam = 0, LParam lParam = 0) {
        EXPECT_EQ(hook.Hook(0, message, wParam, lParam), 0u);
    }
    // Begins the next pass of the application's pump (the queue is empty).
    static void NextPass() { PumpMessagePass(0, {}); }
};

TEST_F(Input, ClicksAreLatchedForOneSecondAfterRelease) {
    CApiMouse mouse;
    Send(mouse, WM_LBUTTONDOWN);
    EXPECT_EQ(mouse.IsLeftDown(), 1u);
    EXPECT_EQ(mouse.GetLeftClick(), 0u);
    g_now += 300;
    Send(mouse, WM_LBUTTONUP);
    g_now += 999;
    EXPECT_EQ(mouse.GetLeftClick(), 1u);
    g_now += 1;
    EXPECT_EQ(mouse.GetLeftClick(), 0u);

    Send(mouse, WM_MBUTTONDOWN);
    Send(mouse, WM_MBUTTONUP);
    EXPECT_EQ(mouse.GetMiddleClick(), 1u);
    mouse.ClearClicks();
    EXPECT_EQ(mouse.GetMiddleClick(), 0u);

    // A release without a press latches nothing.
    Send(mouse, WM_RBUTTONUP);
    EXPECT_EQ(mouse.GetRightClick(), 0u);
}

TEST_F(Input, OnlyOneButtonAtATime) {
    CApiMouse mouse;
    Send(mouse, WM_LBUTTONDOWN);
    Send(mouse, WM_RBUTTONDOWN);
    EXPECT_EQ(mouse.IsRightDown(), 0u);
    Send(mouse, WM_RBUTTONUP);
    EXPECT_EQ(mouse.GetRightClick(), 0u);
    EXPECT_EQ(mouse.IsLeftDown(), 1u);
    Send(mouse, WM_LBUTTONUP);
    EXPECT_EQ(mouse.GetLeftClick(), 1u);

    // While a touch is active the buttons are ignored.
    mouse.SetTouchActive(1);
    Send(mouse, WM_RBUTTONDOWN);
    EXPECT_EQ(mouse.IsRightDown(), 0u);
}

TEST_F(Input, WheelCountsStepsNotDistance) {
    CApiMouse mouse;
    Send(mouse, WM_MOUSEWHEEL, WheelWParam(0, -360));
    EXPECT_EQ(mouse.GetWheel(), -1);
    Send(mouse, WM_MOUSEWHEEL, WheelWParam(0, -120));
    EXPECT_EQ(mouse.GetWheel(), -2);
    Send(mouse, WM_MOUSEWHEEL, WheelWParam(MK_SHIFT, 120));
    EXPECT_EQ(mouse.GetWheel(), -1);
    Send(mouse, WM_MOUSEWHEEL, WheelWParam(0, 0));
    EXPECT_EQ(mouse.GetWheel(), 0);
    mouse.SetWheel(5);
    EXPECT_EQ(mouse.GetWheel(), 5);
}

TEST_F(Input, CursorIdAndVisibilityAreKept) {
    CApiMouse mouse;
    EXPECT_EQ(mouse.GetCursorId(), -1);
    EXPECT_EQ(mouse.IsCursorShown(), 1u);
    mouse.SetCursorId(7);
    EXPECT_EQ(mouse.GetCursorId(), 7);
    mouse.ShowCursor(false);
    EXPECT_EQ(mouse.IsCursorShown(), 0u);
    mouse.ShowCursor(true);
    EXPECT_EQ(mouse.IsCursorShown(), 1u);
    // WM_SETCURSOR is the one message the mouse consumes.
    EXPECT_EQ(mouse.Hook(0, WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE)), 1u);
}

TEST_F(Input, ReleasingShiftDropsHeldKeysAndDisablingForgetsAll) {
    CApiKeyboard kb;
    Send(kb, WM_KEYDOWN, 'A');
    EXPECT_EQ(kb.IsKeyDown(0x1E), 0u);  // disabled at creation
    kb.Enable();
    Send(kb, WM_KEYDOWN, 'A');
    Send(kb, WM_KEYDOWN, VK_RETURN);
    EXPECT_NE(kb.IsKeyDown(0x1E), 0u);
    EXPECT_NE(kb.IsKeyDown(0x1C), 0u);
    EXPECT_NE(kb.IsKeyDown(0x9C), 0u);  // keypad Enter reads the same key
    Send(kb, WM_KEYUP, VK_RETURN);
    EXPECT_NE(kb.IsKeyDown(0x1C), 0u);  // pressed in this pass: down until it ends
    NextPass();
    EXPECT_EQ(kb.IsKeyDown(0x1C), 0u);
    EXPECT_NE(kb.IsKeyDown(0x1E), 0u);
    Send(kb, WM_KEYDOWN, VK_ESCAPE);
    Send(kb, WM_KEYUP, VK_SHIFT);
    NextPass();
    EXPECT_EQ(kb.IsKeyDown(0x1E), 0u);
    EXPECT_EQ(kb.IsKeyDown(0x01), 0u);
    Send(kb, WM_KEYDOWN, VK_DELETE);
    EXPECT_NE(kb.IsKeyDown(0xD3), 0u);
    kb.Disable();
    EXPECT_EQ(kb.IsKeyDown(0xD3), 0u);
    kb.Enable();
    EXPECT_EQ(kb.IsKeyDown(0xD3), 0u);
    // System keys never reach the table.
    Send(kb, WM_SYSKEYDOWN, 'A');
    EXPECT_EQ(kb.IsKeyDown(0x1E), 0u);
    EXPECT_EQ(kb.IsKeyDown(0x0D), 0u);  // a scan code with no key
}

// A key let go before anything acted on its press is latched for a second,
// as a click is; a press acted on (ForgetPresses) is done, its auto-repeats
// and its release too.
TEST_F(Input, KeyPressesLetGoUnreadAreLatchedForOneSecond) {
    CApiKeyboard kb;
    Send(kb, WM_KEYDOWN, VK_ESCAPE);
    Send(kb, WM_KEYUP, VK_ESCAPE);
    EXPECT_EQ(kb.GetKeyPress(0x01), 0u);  // disabled
    kb.Enable();
    Send(kb, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(kb.GetKeyPress(0x01), 0u);  // held, not let go
    g_now += 30;
    Send(kb, WM_KEYUP, VK_ESCAPE);
    NextPass();
    EXPECT_EQ(kb.IsKeyDown(0x01), 0u);
    g_now += 999;
    EXPECT_EQ(kb.GetKeyPress(0x01), 1u);
    EXPECT_EQ(kb.GetKeyPress(0xD3), 0u);
    g_now += 1;
    EXPECT_EQ(kb.GetKeyPress(0x01), 0u);

    Send(kb, WM_KEYDOWN, VK_DELETE);
    kb.ForgetPresses();
    Send(kb, WM_KEYDOWN, VK_DELETE);  // an auto-repeat
    Send(kb, WM_KEYUP, VK_DELETE);
    EXPECT_EQ(kb.GetKeyPress(0xD3), 0u);

    for (bool clear : {true, false}) {
        Send(kb, WM_KEYDOWN, VK_DELETE);
        Send(kb, WM_KEYUP, VK_DELETE);
        EXPECT_EQ(kb.GetKeyPress(0xD3), 1u);
        if (clear)
            kb.ClearPresses();
        else
            kb.ForgetPresses();
        EXPECT_EQ(kb.GetKeyPress(0xD3), 0u);
    }
    Send(kb, WM_KEYDOWN, VK_DELETE);
    Send(kb, WM_KEYUP, VK_DELETE);
    kb.Disable();
    kb.Enable();
    EXPECT_EQ(kb.GetKeyPress(0xD3), 0u);
}

// The window layer numbers keys the way the keyboard's table reads them.
TEST_F(Input, WindowKeysAndKeyboardTableAgree) {
    const int scancodes[] = {4,  5,  29, 30, 39, 40, 41, 42, 43, 44, 58, 61,  69,  73,  74,  75, 76,
                             77, 78, 79, 80, 81, 82, 83, 84, 85, 88, 98, 224, 225, 226, 228, 229};
    for (int sc : scancodes) {
        KeyCode k = KeyFromScancode(sc, true);
        EXPECT_EQ(CApiKeyboard::VirtualKeyOfScanCode(k.KeyNumber()), k.sidedVk)
            << "scancode " << sc;
    }
}

// A stand-in mouse that reports fixed states and notes latch resets.
class StubMouse : public IMouse {
public:
    uint32_t left = 0, right = 0, middle = 0, leftClick = 0, rightClick = 0, tap = 0, hold = 0,
             drag = 0;
    void GetCursorPos(Point&) override {}
    void SetCursorPos(int32_t, int32_t) override {}
    void ClearClicks() override {}
    void ForgetPresses() override {}
    uint32_t IsLeftDown() override { return left; }
    uint32_t IsRightDown() override { return right; }
    uint32_t IsMiddleDown() override { return middle; }
    uint32_t GetTouchTap() override { return tap; }
    uint32_t GetTouchHold() override { return hold; }
    uint32_t GetTouchState() override { return drag; }
    uint32_t GetLeftClick() override { return leftClick; }
    uint32_t GetRightClick() override { return rightClick; }
    uint32_t GetMiddleClick() override { return 0; }
    uint32_t GetTouchTap2() override { return tap; }
    int32_t GetWheel() override { return 0; }
    void SetWheel(int32_t) override {}
    uint32_t IsCursorShown() override { return 1; }
    void ShowCursor(bool) override {}
    int32_t GetCursorId() override { return -1; }
    void SetCursorId(int32_t) override {}
    void ResetTouch(uint32_t which) override { (which == 0 ? tap : hold) = 0; }
    void Attach(void*, WindowId) override {}
};

TEST_F(Input, InputCodes) {
    CViewObject view;
    StubMouse mouse;
    CApiKeyboard kb;
    kb.Enable();
    view.mouse = &mouse;
    view.keyboard = &kb;

    EXPECT_EQ(view.IsInputCode(INPUT_DECIDE, 0), 0u);
    mouse.left = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_DECIDE, 0), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_DECIDE, 1), 0u);  // held is not clicked
    mouse.left = 0;
    mouse.leftClick = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_DECIDE, 1), 1u);
    mouse.leftClick = 0;
    Send(kb, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(view.IsInputCode(INPUT_DECIDE, 1), 1u);
    Send(kb, WM_KEYUP, VK_RETURN);

    mouse.hold = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_CANCEL, 0), 1u);
    mouse.hold = 0;
    Send(kb, WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(view.IsInputCode(INPUT_CANCEL, 1), 1u);
    EXPECT_NE(view.IsInputCode(0xD3, 0), 0u);  // the key by its own code
    Send(kb, WM_KEYUP, VK_DELETE);
    NextPass();
    // Let go unread: held no more, but still a press (as a click).
    EXPECT_EQ(view.IsInputCode(INPUT_CANCEL, 0), 0u);
    EXPECT_EQ(view.IsInputCode(INPUT_CANCEL, 1), 1u);
    EXPECT_NE(view.IsInputCode(0xD3, 1), 0u);
    view.ForgetPresses();
    EXPECT_EQ(view.IsInputCode(INPUT_CANCEL, 1), 0u);

    // A tap read through 0x200 is seen by one query only.
    mouse.tap = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_LBUTTON, 0), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_LBUTTON, 0), 0u);
    mouse.hold = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_RBUTTON, 1), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_RBUTTON, 1), 0u);
    mouse.middle = 1;
    mouse.drag = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_MBUTTON, 0), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_TOUCH_DRAG, 0), 1u);

    // The extra inputs, and system value 55 bit 14 masking them with Shift and Ctrl.
    view.SetExtraInput(3);
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA_WORD, 0), 3u);
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA, 0), 1u);
    view.extraInput[0] = 0;
    view.extraInput[1] = 1;
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA, 0), 1u);
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA_WORD, 0), 0u);
    struct Flags : ISystemFlagsSource {
        uint32_t SystemFlags() override { return value; }
        uint32_t value = 0x4000;
    } flags;
    uint32_t& flags55 = flags.value;
    view.SetSystemFlagsSource(&flags);
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA, 0), 0u);
    Send(kb, WM_KEYDOWN, 'A');
    EXPECT_NE(view.IsInputCode(0x1E, 0), 0u);  // ordinary keys still work
    flags55 = 0x0004;
    EXPECT_EQ(view.IsInputCode(INPUT_EXTRA, 0), 1u);

    for (uint32_t code : {0xFFu, 0x105u, 0x203u, 0x801u, 0x804u, 0x808u, 0x820u, 0x10000u})
        EXPECT_EQ(view.IsInputCode(code, 0), 0u) << std::hex << code;

    // What a skippable wait reads.
    IWaitInput& wait = view;
    EXPECT_TRUE(wait.IsKeyDown(0x1E));
    EXPECT_FALSE(wait.IsLeftDown());
    EXPECT_EQ(wait.GetExtraInput(1), 1u);
    EXPECT_EQ(wait.GetExtraInput(2), 0u);

    // Without input objects every query is simply absent.
    CViewObject empty;
    EXPECT_FALSE(empty.IsKeyDown(0x1E));
    EXPECT_EQ(empty.GetWheel(), 0);
    EXPECT_EQ(empty.IsInputCode(INPUT_DECIDE, 1), 0u);
    EXPECT_EQ(empty.IsInputCode(INPUT_LBUTTON, 0), 0u);
    EXPECT_EQ(empty.IsInputCode(0x1E, 0), 0u);
}

TEST_F(Input, ViewObjectIsOneObjectUntilDeleted) {
    CViewObject* a = GetViewObject();
    EXPECT_EQ(GetViewObject(), a);
    EXPECT_EQ(a->mouse, nullptr);
    DeleteViewObject();
    EXPECT_NE(GetViewObject(), nullptr);
    DeleteViewObject();
}

}  // namespace

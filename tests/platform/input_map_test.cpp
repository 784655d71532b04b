/*
 * Tests the mapping from SDL input to Windows-style messages. A scancode becomes a generic and a
 * side-specific virtual key, a PC scan code and an extended flag, and keypad keys depend on Num
 * Lock. These feed the keystroke lParam and the choice between key and system-key messages. Mouse
 * buttons, modifier masks, wheel deltas and coordinates are packed into message parameters.
 */
#include "platform/input_map.h"

#include <gtest/gtest.h>

using namespace plat;

// SDL scancodes are USB HID usage ids: A = 4, Return = 40, F4 = 61 ...
TEST(InputMap, ScancodesGiveVirtualKeysAndPcScanCodes) {
    // vk is the generic key, sided is the left or right variant, and scan is the PC scan code.
    // extended marks keys that share a scan code with another key, such as right Ctrl with left
    // Ctrl, or Delete with the keypad point.
    struct Case {
        int scancode;
        bool numLock;
        uint8_t vk, sided, scan;
        bool extended;
    } cases[] = {
        {4, true, 'A', 'A', 0x1E, false},                   // A
        {39, true, '0', '0', 0x0B, false},                  // 0
        {40, true, VK_RETURN, VK_RETURN, 0x1C, false},      // Return
        {88, true, VK_RETURN, VK_RETURN, 0x1C, true},       // keypad Enter
        {61, true, VK_F4, VK_F4, 0x3E, false},              // F4
        {80, true, VK_LEFT, VK_LEFT, 0x4B, true},           // Left arrow
        {76, true, VK_DELETE, VK_DELETE, 0x53, true},       // Delete
        {99, true, VK_DECIMAL, VK_DECIMAL, 0x53, false},    // keypad point
        {99, false, VK_DELETE, VK_DELETE, 0x53, false},     // ... with Num Lock off
        {89, false, VK_END, VK_END, 0x4F, false},           // keypad 1, Num Lock off
        {225, true, VK_SHIFT, VK_LSHIFT, 0x2A, false},      // left Shift
        {229, true, VK_SHIFT, VK_RSHIFT, 0x36, false},      // right Shift
        {224, true, VK_CONTROL, VK_LCONTROL, 0x1D, false},  // left Ctrl
        {228, true, VK_CONTROL, VK_RCONTROL, 0x1D, true},   // right Ctrl
        {226, true, VK_MENU, VK_LMENU, 0x38, false},        // left Alt
        {230, true, VK_MENU, VK_RMENU, 0x38, true},         // right Alt (AltGr)
        {137, true, 0xDC, 0xDC, 0x7D, false},               // yen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        // Num Lock matters only on the keypad: scancode 99 gives VK_DECIMAL with it on and
        // VK_DELETE with it off, both on scan 0x53.
        KeyCode k = KeyFromScancode(c.scancode, c.numLock);
        EXPECT_EQ(k.vk, c.vk);
        EXPECT_EQ(k.sidedVk, c.sided);
        EXPECT_EQ(k.scan, c.scan);
        EXPECT_EQ(k.extended, c.extended);
    }
    // Zero, negative and out-of-range scancodes map to no key.
    EXPECT_EQ(KeyFromScancode(0, true).vk, 0);
    EXPECT_EQ(KeyFromScancode(-1, true).vk, 0);
    EXPECT_EQ(KeyFromScancode(100000, true).vk, 0);
    // 0x9C is the scan code 0x1C plus 0x80 for the extended flag.
    EXPECT_EQ(KeyFromScancode(88, true).KeyNumber(),
              0x9C);  // keypad Enter as DirectInput numbers it
}

TEST(InputMap, KeyMessageParameters) {
    KeyCode a = KeyFromScancode(4, true);
    // Keystroke lParam layout: repeat count in bits 0–15, scan code in bits 16–23, extended in bit
    // 24, Alt in bit 29, previous state in bit 30 and release in bit 31. For example, 0xC01E0001
    // is A released, count 1.
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(a, false, false, false, 1)), 0x001E0001u);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(a, false, true, false, 1)), 0x401E0001u);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(a, true, true, false, 1)), 0xC01E0001u);
    KeyCode f4 = KeyFromScancode(61, true);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(f4, false, false, true, 1)), 0x203E0001u);
    KeyCode rctrl = KeyFromScancode(228, true);
    EXPECT_EQ(static_cast<uint32_t>(KeyMessageLParam(rctrl, false, false, false, 1)), 0x011D0001u);

    // System keys while Alt is held without Ctrl, and for F10 and Alt itself.
    EXPECT_EQ(KeyMessage(VK_F4, false, true, false), WM_SYSKEYDOWN);
    EXPECT_EQ(KeyMessage(VK_F4, true, true, false), WM_SYSKEYUP);
    EXPECT_EQ(KeyMessage(VK_F4, false, false, false), WM_KEYDOWN);
    EXPECT_EQ(KeyMessage('X', false, true, true), WM_KEYDOWN);  // Ctrl+Alt (AltGr) types
    EXPECT_EQ(KeyMessage(VK_F10, false, false, false), WM_SYSKEYDOWN);
    EXPECT_EQ(KeyMessage(VK_MENU, false, false, false), WM_SYSKEYDOWN);
    EXPECT_EQ(KeyMessage(VK_MENU, true, false, false), WM_SYSKEYUP);
}

TEST(InputMap, MouseMessagesAndPacking) {
    // SDL button 1 is left, 2 middle, 3 right and 5 the second extra button; an unknown button
    // gives message 0.
    EXPECT_EQ(MouseButtonMessage(1, true, false).message, WM_LBUTTONDOWN);
    EXPECT_EQ(MouseButtonMessage(1, false, false).message, WM_LBUTTONUP);
    EXPECT_EQ(MouseButtonMessage(3, true, false).message, WM_RBUTTONDOWN);
    EXPECT_EQ(MouseButtonMessage(2, true, true).message, WM_MBUTTONDBLCLK);
    ButtonMessage x2 = MouseButtonMessage(5, false, false);
    EXPECT_EQ(x2.message, WM_XBUTTONUP);
    EXPECT_EQ(x2.xbutton, XBUTTON2);
    EXPECT_EQ(MouseButtonMessage(9, true, false).message, 0u);
    EXPECT_EQ(NonClientMouseMessage(WM_LBUTTONDOWN), WM_NCLBUTTONDOWN);
    // The wheel has no non-client form, so it maps to 0.
    EXPECT_EQ(NonClientMouseMessage(WM_MOUSEWHEEL), 0u);

    // SDL's mask: bit 0 left, bit 1 middle, bit 2 right.
    EXPECT_EQ(MouseKeyFlags(0x1 | 0x4, true, false), MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
    EXPECT_EQ(MouseKeyFlags(0x2, false, true), MK_MBUTTON | MK_CONTROL);

    WParam wheel = WheelWParam(MK_LBUTTON, -kWheelDelta);
    EXPECT_EQ(LoWord(wheel), MK_LBUTTON);
    // −120 as a 16-bit word is 0xFF88, and WheelDeltaFromWParam sign-extends it back.
    EXPECT_EQ(HiWord(wheel), 0xFF88);
    EXPECT_EQ(WheelDeltaFromWParam(wheel), -120);
    EXPECT_EQ(WheelDeltaFromWParam(WheelWParam(0, 240)), 240);

    LParam pt = MakeLParam(-5, 700);
    EXPECT_EQ(XFromLParam(pt), -5);
    EXPECT_EQ(YFromLParam(pt), 700);
    // Y goes in the high word: 720 = 0x2D0 and 1280 = 0x500.
    EXPECT_EQ(static_cast<uint32_t>(MakeLParam(1280, 720)), 0x02D00500u);
}

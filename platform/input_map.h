// Translation of keyboard and mouse input into window-message terms: virtual
// keys, PC scan codes and the packing of key and mouse message parameters.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace plat {

struct KeyCode {
    uint8_t vk = 0;       // the key message's wParam (VK_SHIFT for either Shift)
    uint8_t sidedVk = 0;  // the key's own state-table entry (VK_LSHIFT, VK_RSHIFT ...)
    uint8_t scan = 0;     // PC set-1 scan code
    bool extended = false;
    // The DirectInput-style key number: the scan code, +0x80 for extended
    // keys; Num Lock and Pause share scan 0x45 the other way round there.
    uint8_t KeyNumber() const {
        bool high = scan == 0x45 ? !extended : extended;
        return static_cast<uint8_t>(scan | (high ? 0x80 : 0));
    }
};

// The key of an SDL scancode; vk 0 for keys that have none. With Num Lock
// off the keypad digits and point give the navigation keys.
KeyCode KeyFromScancode(int sdlScancode, bool numLock);

// lParam of a key message: repeat count, scan code, extended bit, Alt held
// (bit 29), previous state (bit 30) and transition (bit 31, set for key-up).
LParam KeyMessageLParam(const KeyCode& key, bool up, bool wasDown, bool altHeld, uint16_t repeat);

// The message of a key: WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is held without
// Ctrl, and for F10 and the Alt key itself; else WM_KEYDOWN / WM_KEYUP.
uint32_t KeyMessage(uint8_t vk, bool up, bool altHeld, bool ctrlHeld);

// Mouse buttons as SDL numbers them (1 left, 2 middle, 3 right, 4 and 5 extra).
struct ButtonMessage {
    uint32_t message = 0;  // 0 when the button has none
    uint32_t xbutton = 0;  // XBUTTON1 / XBUTTON2 for the extra buttons
};
ButtonMessage MouseButtonMessage(int sdlButton, bool down, bool doubleClick);
// The non-client form of a button message (WM_LBUTTONDOWN -> WM_NCLBUTTONDOWN), or 0.
uint32_t NonClientMouseMessage(uint32_t clientMessage);

// MK_ flags from SDL's button mask and the modifier keys.
uint32_t MouseKeyFlags(uint32_t sdlButtonMask, bool shift, bool ctrl);

// wParam of WM_MOUSEWHEEL: key flags low, the signed delta (multiples of 120) high.
WParam WheelWParam(uint32_t keyFlags, int32_t delta);

}  // namespace plat

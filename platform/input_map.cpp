/*
 * Translates SDL keyboard and mouse input into window-message terms. The constant kKeys rows are
 * expanded once into a read-only array indexed by SDL scancode. KeyFromScancode reads that array
 * and, with Num Lock off, swaps the keypad digits and point for navigation keys. The KeyCode it
 * returns feeds KeyMessageLParam, and KeyMessage picks the message from the vk and the modifier
 * state. The mouse helpers are stateless: button numbers become button messages, those become
 * their non-client forms, SDL's button mask becomes MK_ flags, and wheel parameters are packed.
 */
#include "platform/input_map.h"

#include <SDL.h>

namespace plat {
namespace {

// One kKeys row: the scancode it is stored under, the vk put in the message, the sidedVk for the
// state table, the set-1 scan code and the extended flag. In the rows shown, vk and sidedVk differ
// only for the left and right Ctrl, Shift and Alt keys.
struct Entry {
    int scancode;
    uint8_t vk;
    uint8_t sidedVk;
    uint8_t scan;
    bool extended;
};

// Rows may share a vk and scan. Backslash and the non-US hash are the same key. Return and keypad
// Enter differ only in the extended flag, and Num Lock and Pause share scan 0x45, told apart by
// extended. A scancode with no row keeps an all-zero KeyCode, so its vk is 0.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', '1', 0x02, false},
    {SDL_SCANCODE_2, '2', '2', 0x03, false},
    {SDL_SCANCODE_3, '3', '3', 0x04, false},
    {SDL_SCANCODE_4, '4', '4', 0x05, false},
    {SDL_SCANCODE_5, '5', '5', 0x06, false},
    {SDL_SCANCODE_6, '6', '6', 0x07, false},
    {SDL_SCANCODE_7, '7', '7', 0x08, false},
    {SDL_SCANCODE_8, '8', '8', 0x09, false},
    {SDL_SCANCODE_9, '9', '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, 0x0D, 0x0D, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x1B, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x08, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x09, 0x09, 0x0F, false},
    {SDL_SCANCODE_SPACE, 0x20, 0x20, 0x39, false},
    {SDL_SCANCODE_MINUS, 0xBD, 0xBD, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0xBB, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0xDB, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0xDD, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0xDC, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0xDC, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0xBA, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0xDE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0xC0, 0xC0, 0x29, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0xBC, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0xBE, 0xBE, 0x34, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0xBF, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x14, 0x3A, false},
    {SDL_SCANCODE_F1, 0x70, 0x70, 0x3B, false},
    {SDL_SCANCODE_F2, 0x71, 0x71, 0x3C, false},
    {SDL_SCANCODE_F3, 0x72, 0x72, 0x3D, false},
    {SDL_SCANCODE_F4, 0x73, 0x73, 0x3E, false},
    {SDL_SCANCODE_F5, 0x74, 0x74, 0x3F, false},
    {SDL_SCANCODE_F6, 0x75, 0x75, 0x40, false},
    {SDL_SCANCODE_F7, 0x76, 0x76, 0x41, false},
    {SDL_SCANCODE_F8, 0x77, 0x77, 0x42, false},
    {SDL_SCANCODE_F9, 0x78, 0x78, 0x43, false},
    {SDL_SCANCODE_F10, 0x79, 0x79, 0x44, false},
    {SDL_SCANCODE_F11, 0x7A, 0x7A, 0x57, false},
    {SDL_SCANCODE_F12, 0x7B, 0x7B, 0x58, false},
    {SDL_SCANCODE_F13, 0x7C, 0x7C, 0x64, false},
    {SDL_SCANCODE_F14, 0x7D, 0x7D, 0x65, false},
    {SDL_SCANCODE_F15, 0x7E, 0x7E, 0x66, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x2C, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x91, 0x46, false},
    {SDL_SCANCODE_PAUSE, 0x13, 0x13, 0x45, false},
    {SDL_SCANCODE_INSERT, 0x2D, 0x2D, 0x52, true},
    {SDL_SCANCODE_HOME, 0x24, 0x24, 0x47, true},
    {SDL_SCANCODE_PAGEUP, 0x21, 0x21, 0x49, true},
    {SDL_SCANCODE_DELETE, 0x2E, 0x2E, 0x53, true},
    {SDL_SCANCODE_END, 0x23, 0x23, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0x22, 0x51, true},
    {SDL_SCANCODE_RIGHT, 0x27, 0x27, 0x4D, true},
    {SDL_SCANCODE_LEFT, 0x25, 0x25, 0x4B, true},
    {SDL_SCANCODE_DOWN, 0x28, 0x28, 0x50, true},
    {SDL_SCANCODE_UP, 0x26, 0x26, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x90, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x6F, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x6A, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x6D, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x6B, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D, 0x1C, true},
    {SDL_SCANCODE_KP_1, 0x61, 0x61, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x62, 0x62, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x63, 0x63, 0x51, false},
    {SDL_SCANCODE_KP_4, 0x64, 0x64, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x65, 0x65, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x66, 0x66, 0x4D, false},
    {SDL_SCANCODE_KP_7, 0x67, 0x67, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x68, 0x68, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x69, 0x69, 0x49, false},
    {SDL_SCANCODE_KP_0, 0x60, 0x60, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x6E, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0xE2, 0x56, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, 0x5D, true},
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2, 0xE2, 0x73, false},  // ろ / backslash-underscore
    {SDL_SCANCODE_INTERNATIONAL2, 0x15, 0x15, 0x70, false},  // kana
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC, 0xDC, 0x7D, false},  // yen
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C, 0x1C, 0x79, false},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D, 0x1D, 0x7B, false},  // no convert
    {SDL_SCANCODE_LCTRL, 0x11, 0xA2, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, 0x10, 0xA0, 0x2A, false},
    {SDL_SCANCODE_LALT, 0x12, 0xA4, 0x38, false},
    {SDL_SCANCODE_LGUI, 0x5B, 0x5B, 0x5B, true},
    {SDL_SCANCODE_RCTRL, 0x11, 0xA3, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, 0x10, 0xA1, 0x36, false},
    {SDL_SCANCODE_RALT, 0x12, 0xA5, 0x38, true},
    {SDL_SCANCODE_RGUI, 0x5C, 0x5C, 0x5C, true},
};

// Each element starts all-zero through KeyCode's member initialisers, and then each kKeys row is
// written over its scancode's slot. If two rows named the same scancode, the later row would win.
struct Table {
    KeyCode keys[SDL_NUM_SCANCODES];
    Table() {
        for (const Entry& e : kKeys)
            keys[e.scancode] = KeyCode{e.vk, e.sidedVk, e.scan, e.extended};
    }
};

// Built on the first call only. A function-local static is initialised once even if threads race
// to that first call.
const Table& Keys() {
    static const Table table;
    return table;
}

// With Num Lock off the keypad's digits and point act as navigation keys
// (same scan codes, not extended).
uint8_t KeypadNavigation(int scancode) {
    // Any other key returns 0, which KeyFromScancode takes as "leave the key alone". Only vk and
    // sidedVk are replaced, and scan and extended are kept. For example, KP_7 with Num Lock off
    // gives VK_HOME with scan 0x47 not extended, while the Home key gives the extended 0x47.
    switch (scancode) {
        case SDL_SCANCODE_KP_1:
            return VK_END;
        case SDL_SCANCODE_KP_2:
            return VK_DOWN;
        case SDL_SCANCODE_KP_3:
            return VK_NEXT;
        case SDL_SCANCODE_KP_4:
            return VK_LEFT;
        case SDL_SCANCODE_KP_5:
            return 0x0C;  // clear
        case SDL_SCANCODE_KP_6:
            return VK_RIGHT;
        case SDL_SCANCODE_KP_7:
            return VK_HOME;
        case SDL_SCANCODE_KP_8:
            return VK_UP;
        case SDL_SCANCODE_KP_9:
            return VK_PRIOR;
        case SDL_SCANCODE_KP_0:
            return VK_INSERT;
        case SDL_SCANCODE_KP_PERIOD:
            return VK_DELETE;
        default:
            return 0;
    }
}

}  // namespace

KeyCode KeyFromScancode(int sdlScancode, bool numLock) {
    // Scancode 0 and anything at or past SDL_NUM_SCANCODES return an empty KeyCode without
    // indexing the table. This bound is what keeps the array access in range.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return KeyCode{};
    KeyCode key = Keys().keys[sdlScancode];
    if (!numLock) {
        if (uint8_t nav = KeypadNavigation(sdlScancode)) key.vk = key.sidedVk = nav;
    }
    return key;
}

// Bits 0-15 hold the repeat count and bits 16-23 the scan code. Bit 30 is forced on for a key-up,
// since the key was down before it was released. Example: Home released, repeat 1, no Alt gives 1
// | 0x47<<16 | 1<<24 | 1<<30 | 1<<31 = 0xC1470001.
LParam KeyMessageLParam(const KeyCode& key, bool up, bool wasDown, bool altHeld, uint16_t repeat) {
    uint32_t v = repeat;
    v |= static_cast<uint32_t>(key.scan) << 16;
    if (key.extended) v |= 1u << 24;
    if (altHeld) v |= 1u << 29;
    if (wasDown || up) v |= 1u << 30;
    if (up) v |= 1u << 31;
    // The value passes through int32_t before it becomes LParam, so the 32-bit pattern is read as
    // signed first. A key-up therefore has its top bit as the sign.
    return static_cast<LParam>(static_cast<int32_t>(v));
}

uint32_t KeyMessage(uint8_t vk, bool up, bool altHeld, bool ctrlHeld) {
    // Examples: Alt+X gives the system form. Ctrl+Alt+X gives WM_KEYDOWN. F10 alone gives
    // WM_SYSKEYDOWN. The Alt key itself, pressed while Ctrl is held, gives WM_KEYDOWN.
    bool sys = (altHeld && !ctrlHeld) || vk == VK_F10 || (vk == VK_MENU && !ctrlHeld);
    if (sys) return up ? WM_SYSKEYUP : WM_SYSKEYDOWN;
    return up ? WM_KEYUP : WM_KEYDOWN;
}

ButtonMessage MouseButtonMessage(int sdlButton, bool down, bool doubleClick) {
    // A double click changes only the down message, and releases are the same either way. Both
    // extra buttons share one message set and differ only in the xbutton field. An unknown button
    // number returns {0, 0}, so callers must treat message 0 as "nothing to send".
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return {down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP, 0};
        case SDL_BUTTON_RIGHT:
            return {down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP, 0};
        case SDL_BUTTON_MIDDLE:
            return {down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP, 0};
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2:
            return {down ? (doubleClick ? WM_XBUTTONDBLCLK : WM_XBUTTONDOWN) : WM_XBUTTONUP,
                    sdlButton == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2};
        default:
            return {};
    }
}

uint32_t NonClientMouseMessage(uint32_t clientMessage) {
    // Only the move message, the left, right and middle downs and ups, and the left double click
    // are mapped here. Right and middle double clicks and every X-button message return 0, the
    // same as an unknown message.
    switch (clientMessage) {
        case WM_MOUSEMOVE:
            return WM_NCMOUSEMOVE;
        case WM_LBUTTONDOWN:
            return WM_NCLBUTTONDOWN;
        case WM_LBUTTONUP:
            return WM_NCLBUTTONUP;
        case WM_LBUTTONDBLCLK:
            return WM_NCLBUTTONDBLCLK;
        case WM_RBUTTONDOWN:
            return WM_NCRBUTTONDOWN;
        case WM_RBUTTONUP:
            return WM_NCRBUTTONUP;
        case WM_MBUTTONDOWN:
            return WM_NCMBUTTONDOWN;
        case WM_MBUTTONUP:
            return WM_NCMBUTTONUP;
        default:
            return 0;
    }
}

uint32_t MouseKeyFlags(uint32_t sdlButtonMask, bool shift, bool ctrl) {
    // Each SDL button bit maps to its own MK_ flag independently. Shift and Ctrl are the only
    // modifiers that can be represented here.
    uint32_t flags = 0;
    if (sdlButtonMask & SDL_BUTTON(SDL_BUTTON_LEFT)) flags |= MK_LBUTTON;
    if (sdlButtonMask & SDL_BUTTON(SDL_BUTTON_RIGHT)) flags |= MK_RBUTTON;
    if (sdlButtonMask & SDL_BUTTON(SDL_BUTTON_MIDDLE)) flags |= MK_MBUTTON;
    if (sdlButtonMask & SDL_BUTTON(SDL_BUTTON_X1)) flags |= MK_XBUTTON1;
    if (sdlButtonMask & SDL_BUTTON(SDL_BUTTON_X2)) flags |= MK_XBUTTON2;
    if (shift) flags |= MK_SHIFT;
    if (ctrl) flags |= MK_CONTROL;
    return flags;
}

WParam WheelWParam(uint32_t keyFlags, int32_t delta) {
    // The delta is cut to 16 bits as a signed value, so -120 becomes 0xFF88 in the high word. A
    // delta outside the int16 range wraps rather than clamps.
    return MakeWParam(keyFlags,
                      static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))));
}

}  // namespace plat

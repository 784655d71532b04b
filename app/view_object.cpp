/*
 * Holds one CViewObject, made on first use, and answers input queries by code. Codes below 0xFF
 * ask for one key by scan code. Higher codes combine mouse buttons, touch gestures, key pairs and
 * the two extra input words. A mouse or keyboard that has not been attached reads as not pressed.
 * Shift, Ctrl and the extra words read 0 while the system-flags bit masks them.
 */
#include "app/view_object.h"

#include <new>

#include "core/string.h"
#include "script/system_values.h"

namespace {
CViewObject* g_viewObject = nullptr;
}  // namespace

CViewObject* GetViewObject() {
    if (g_viewObject == nullptr) {
        g_viewObject = new (std::nothrow) CViewObject();
        if (g_viewObject == nullptr) throw CExecException("Failed to create the View Object");
    }
    return g_viewObject;
}

void DeleteViewObject() {
    delete g_viewObject;
    g_viewObject = nullptr;
}

bool CViewObject::InputsMasked() {
    // False while no flags source is set.
    return systemFlags_ != nullptr && (systemFlags_->SystemFlags() & kSysFlagSkipKeysIgnored) != 0;
}

uint32_t CViewObject::IsInputCode(uint32_t code, uint32_t pressed) {
    auto key = [this](uint32_t scan) -> uint32_t {
        return keyboard != nullptr ? keyboard->IsKeyDown(scan) : 0;
    };
    // Asked for presses, a key that is held or whose press was let go
    // unread (the click of a key).
    auto keyPressed = [this, pressed, &key](uint32_t scan) -> uint32_t {
        // A held key answers first, with the keyboard's own value. Example: Return tapped and
        // released between two polls gives IsKeyDown 0 and GetKeyPress non-zero. That reads 0x80
        // when pressed is non-zero, and 0 when pressed is 0.
        if (const uint32_t down = key(scan)) return down;
        return pressed != 0 && keyboard != nullptr && keyboard->GetKeyPress(scan) != 0 ? 0x80 : 0;
    };
    // 0xFF itself is not a key here: it falls through the switch to 0.
    if (code < 0xFF) return keyPressed(code);
    IMouse* m = mouse;
    switch (code) {
        case INPUT_DECIDE:
            // A touch tap counts in both modes; only the button test depends on pressed.
            if (m != nullptr &&
                ((pressed ? m->GetLeftClick() : m->IsLeftDown()) || m->GetTouchTap()))
                return 1;
            return (keyPressed(0x1C) || keyPressed(0x9C)) ? 1 : 0;
        case INPUT_CANCEL:
            if (m != nullptr &&
                ((pressed ? m->GetRightClick() : m->IsRightDown()) || m->GetTouchHold()))
                return 1;
            return (keyPressed(0x01) || keyPressed(0xD3)) ? 1 : 0;
        case INPUT_SHIFT:
            if (InputsMasked()) return 0;
            // Shift and Ctrl use the held state only, even when presses are asked for.
            return (key(0x2A) || key(0x36)) ? 1 : 0;
        case INPUT_CTRL:
            if (InputsMasked()) return 0;
            return (key(0x1D) || key(0x9D)) ? 1 : 0;
        case INPUT_EXTRA:
            if (InputsMasked()) return 0;
            return (extraInput[0] != 0 || extraInput[1] != 0) ? 1 : 0;
        case INPUT_EXTRA_WORD:
            if (InputsMasked()) return 0;
            // The raw word is returned, not 0 or 1.
            return extraInput[0];
        case INPUT_LBUTTON: {
            if (m == nullptr) return 0;
            uint32_t r = pressed ? (m->GetTouchTap() || m->GetLeftClick())
                                 : (m->GetTouchTap() || m->IsLeftDown());
            // The reset happens whether or not a tap was seen. INPUT_DECIDE reads taps without
            // resetting, so it can see the same tap more than once.
            m->ResetTouch(0);  // a tap is seen by one query only
            return r ? 1 : 0;
        }
        case INPUT_RBUTTON: {
            if (m == nullptr) return 0;
            uint32_t r = pressed ? (m->GetRightClick() || m->GetTouchHold())
                                 : (m->GetTouchHold() || m->IsRightDown());
            m->ResetTouch(1);
            return r ? 1 : 0;
        }
        case INPUT_MBUTTON:
            // The mouse's raw value is returned.
            return m != nullptr ? m->IsMiddleDown() : 0;
        case INPUT_TOUCH_DRAG:
            return m != nullptr ? m->GetTouchState() : 0;
        default:
            // INPUT_AUTO, the quick save and load codes, and INPUT_SETTINGS all end here.
            return 0;
    }
}

/*
 * Records mouse, touch and keyboard state from window messages for the screens to poll between
 * message-pump passes. Each press is stamped with the pump pass number plus one, so a press and
 * release inside one pass still reads as down until the next pass begins. Each release stores a
 * millisecond time, so clicks, taps, holds and key presses stay latched for one second.
 * ForgetPresses, ClearClicks and ClearPresses drop these stamps and latches once a screen has
 * acted on them. Once attached, the mouse also answers the platform's client-coordinate cursor
 * calls, turned when rotation is set.
 */
#include "app/input.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "app/message_pump.h"
#include "platform/cursor.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

// How long a click, tap, hold or key press stays readable after its release, in milliseconds.
constexpr uint32_t kClickLatchMs = 1000;
// A touch lifted sooner than this after it went down is a tap; a later lift is a hold.
constexpr uint32_t kHoldMs = 500;
// A touch that moves more than this many client pixels on either axis from where it went down is a
// drag.
constexpr int32_t kDragPixels = 10;

// The subtraction is unsigned, so it stays correct across a wrap of the millisecond counter:
// released at 0xFFFFFF00 and read at 0x00000100 gives 0x200 (512 ms), which is still latched.
bool Latched(uint32_t releaseTime) {
    return plat::TimeGetTime() - releaseTime < kClickLatchMs;
}

// DirectInput scan code -> virtual key; every entry not listed is 0.
const uint8_t* ScanCodeTable() {
    static uint8_t table[256];
    static std::once_flag once;
    // call_once builds the table a single time even if two threads ask at once; entries that are
    // not listed stay 0 from static zero-initialisation.
    std::call_once(once, [] {
        static const uint8_t pairs[][2] = {
            {0x01, 0x1B}, {0x02, 0x31}, {0x03, 0x32}, {0x04, 0x33}, {0x05, 0x34}, {0x06, 0x35},
            {0x07, 0x36}, {0x08, 0x37}, {0x09, 0x38}, {0x0A, 0x39}, {0x0B, 0x30}, {0x0C, 0xBD},
            {0x0E, 0x08}, {0x0F, 0x09}, {0x10, 0x51}, {0x11, 0x57}, {0x12, 0x45}, {0x13, 0x52},
            {0x14, 0x54}, {0x15, 0x59}, {0x16, 0x55}, {0x17, 0x49}, {0x18, 0x4F}, {0x19, 0x50},
            {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1C, 0x0D}, {0x1D, 0xA2}, {0x1E, 0x41}, {0x1F, 0x53},
            {0x20, 0x44}, {0x21, 0x46}, {0x22, 0x47}, {0x23, 0x48}, {0x24, 0x4A}, {0x25, 0x4B},
            {0x26, 0x4C}, {0x27, 0xBB}, {0x2A, 0xA0}, {0x2B, 0xE2}, {0x2C, 0x5A}, {0x2D, 0x58},
            {0x2E, 0x43}, {0x2F, 0x56}, {0x30, 0x42}, {0x31, 0x4E}, {0x32, 0x4D}, {0x33, 0xBC},
            {0x34, 0xBE}, {0x35, 0xBF}, {0x36, 0xA1}, {0x37, 0x6A}, {0x38, 0xA4}, {0x39, 0x20},
            {0x3A, 0x14}, {0x3B, 0x70}, {0x3C, 0x71}, {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74},
            {0x40, 0x75}, {0x41, 0x76}, {0x42, 0x77}, {0x43, 0x78}, {0x44, 0x79}, {0x45, 0x90},
            {0x46, 0x91}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x4A, 0x6D}, {0x4B, 0x64},
            {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63},
            {0x52, 0x60}, {0x53, 0x6E}, {0x56, 0xE2}, {0x57, 0x7A}, {0x58, 0x7B}, {0x64, 0x7C},
            {0x65, 0x7D}, {0x66, 0x7E}, {0x70, 0x15}, {0x79, 0x1C}, {0x7B, 0x1D}, {0x7D, 0xDC},
            {0x8D, 0x92}, {0x90, 0xB1}, {0x91, 0xC0}, {0x92, 0xBA}, {0x94, 0x19}, {0x99, 0xB0},
            {0x9C, 0x0D}, {0x9D, 0xA3}, {0xA0, 0xAD}, {0xA2, 0xB3}, {0xA4, 0xB2}, {0xAE, 0xAE},
            {0xB0, 0xAF}, {0xB2, 0xAC}, {0xB3, 0x6C}, {0xB5, 0x6F}, {0xB7, 0x2C}, {0xB8, 0xA5},
            {0xC5, 0x13}, {0xC7, 0x24}, {0xC8, 0x26}, {0xC9, 0x21}, {0xCB, 0x25}, {0xCD, 0x27},
            {0xCF, 0x23}, {0xD0, 0x28}, {0xD1, 0x22}, {0xD2, 0x2D}, {0xD3, 0x2E}, {0xDB, 0x5B},
            {0xDC, 0x5C}, {0xDD, 0x5D}, {0xDF, 0x5F}, {0xE5, 0xAA}, {0xE6, 0xAB}, {0xE7, 0xA8},
            {0xE8, 0xA9}, {0xE9, 0xA7}, {0xEA, 0xA6}, {0xEC, 0xB4}, {0xED, 0xB5},
        };
        // A pair listed twice would keep its last value.
        for (const auto& p : pairs) table[p[0]] = p[1];
    });
    return table;
}

}  // namespace

// --- Mouse ---------------------------------------------------------------------

uint32_t CApiMouse::Hook(plat::WindowId, uint32_t message, plat::WParam wParam,
                         plat::LParam lParam) {
    // These point at the one button's fields, so the shared press and release code below serves
    // all three buttons.
    uint32_t* down = nullptr;
    uint32_t* clicked = nullptr;
    uint32_t* releaseTime = nullptr;
    std::atomic<uint64_t>* pressPass = nullptr;
    bool press = false;
    switch (message) {
        case plat::WM_LBUTTONDOWN:
        case plat::WM_LBUTTONUP:
            down = &leftDown_, clicked = &leftClicked_, releaseTime = &leftReleaseTime_;
            pressPass = &leftPressPass_;
            press = message == plat::WM_LBUTTONDOWN;
            break;
        case plat::WM_RBUTTONDOWN:
        case plat::WM_RBUTTONUP:
            down = &rightDown_, clicked = &rightClicked_, releaseTime = &rightReleaseTime_;
            pressPass = &rightPressPass_;
            press = message == plat::WM_RBUTTONDOWN;
            break;
        case plat::WM_MBUTTONDOWN:
        case plat::WM_MBUTTONUP:
            down = &middleDown_, clicked = &middleClicked_, releaseTime = &middleReleaseTime_;
            pressPass = &middlePressPass_;
            press = message == plat::WM_MBUTTONDOWN;
            break;
        case plat::WM_MOUSEWHEEL: {
            int32_t delta = plat::WheelDeltaFromWParam(wParam);
            // Each message moves the count by one step whatever the size of the delta; a zero
            // delta resets the count.
            if (delta < 0)
                --wheel_;
            else if (delta > 0)
                ++wheel_;
            else
                wheel_ = 0;
            return 0;
        }
        case plat::WM_TOUCH:
            OnTouch(wParam, lParam);
            return 0;
        case plat::WM_SETCURSOR: {
            uint32_t id = plat::IDC_ARROW;
            // The low word of lParam is the hit-test code: the client area uses the screen's
            // chosen cursor (-1 meaning the arrow), the borders and corners get sizing arrows, and
            // anything else gets the arrow.
            switch (plat::LoWord(static_cast<uintptr_t>(lParam))) {
                case plat::HTCLIENT:
                    id = cursorId_ == -1 ? plat::IDC_ARROW : static_cast<uint32_t>(cursorId_);
                    break;
                case plat::HTLEFT:
                case plat::HTRIGHT:
                    id = plat::IDC_SIZEWE;
                    break;
                case plat::HTTOP:
                case plat::HTBOTTOM:
                    id = plat::IDC_SIZENS;
                    break;
                case plat::HTTOPLEFT:
                case plat::HTBOTTOMRIGHT:
                    id = plat::IDC_SIZENWSE;
                    break;
                case plat::HTTOPRIGHT:
                case plat::HTBOTTOMLEFT:
                    id = plat::IDC_SIZENESW;
                    break;
                default:
                    break;
            }
            plat::SetCursor(id);
            return 1;
        }
        default:
            return 0;
    }
    // Only one button at a time, and none while a touch is active.
    uint32_t othersDown = leftDown_ + rightDown_ + middleDown_ - *down;
    // othersDown is the sum of the other two buttons' states, because this button's own state is
    // subtracted from the sum of all three. A press or release while another button is held, or
    // while a touch is active, changes nothing.
    if (othersDown != 0 || touchActive_ != 0) return 0;
    if (press) {
        // A press is ignored while any window holds the capture.
        if (plat::GetCapture() != 0) return 0;
        plat::SetCapture(window_);
        *down = 1;
        *pressPass = PumpPassNumber() + 1;
    } else {
        // clicked takes the button's own down state, so a release with no recorded press latches
        // no click.
        plat::ReleaseCapture();
        *clicked = *down;
        *releaseTime = plat::TimeGetTime();
        *down = 0;
    }
    return 0;
}

uint32_t CApiMouse::HeldOrPressedThisPass(uint32_t down, const std::atomic<uint64_t>& pressPass) {
    // PumpMessagePass raises the pass number before it dispatches, so a press in pass 7 stores 8.
    // The press reads as down while the number is still 7 (7 + 1 == 8), and stops once pass 8
    // begins. A stored 0 never matches.
    return down != 0 || pressPass.load() == PumpPassNumber() + 1 ? 1 : 0;
}

void CApiMouse::GetCursorPos(plat::Point& pt) {
    plat::GetScreenCursorPos(pt);
    plat::ScreenToClient(window_, pt);
    // Turned a quarter against the output height: with a height of 600, client (100, 50) reads as
    // (550, 100). Without an output object the height is 0.
    if (rotate_) {
        const int32_t h = output_ != nullptr ? output_->OutputHeight() : 0;
        pt = plat::Point{h - pt.y, pt.x};
    }
}

void CApiMouse::SetCursorPos(int32_t x, int32_t y) {
    plat::Point pt{x, y};
    if (rotate_) {
        // The inverse of GetCursorPos's turn (x' = H - y, y' = x), so that a
        // position read and written back leaves the cursor where it was.
        const int32_t h = output_ != nullptr ? output_->OutputHeight() : 0;
        pt = plat::Point{y, h - x};
    }
    plat::ClientToScreen(window_, pt);
    plat::SetScreenCursorPos(pt.x, pt.y);
}

void CApiMouse::ForgetPresses() {
    // The stamps go to 0, so IsLeftDown and the others report only the buttons that are really
    // held.
    leftPressPass_ = rightPressPass_ = middlePressPass_ = 0;
    // A tap is a touch already lifted: once acted on it is done. Kept
    // latched, it would read as a decide still held for the rest of its
    // second, and a wait for its release would wait that long.
    tap_ = 0;
}

void CApiMouse::ClearClicks() {
    // hold_ is not cleared here; only ResetTouch(1) clears it.
    leftClicked_ = rightClicked_ = middleClicked_ = 0;
    tap_ = 0;
}

uint32_t CApiMouse::GetLeftClick() {
    return Latched(leftReleaseTime_) ? leftClicked_ : 0;
}
uint32_t CApiMouse::GetRightClick() {
    return Latched(rightReleaseTime_) ? rightClicked_ : 0;
}
uint32_t CApiMouse::GetMiddleClick() {
    return Latched(middleReleaseTime_) ? middleClicked_ : 0;
}
uint32_t CApiMouse::GetTouchTap() {
    // The tap and the hold share touchReleaseTime_, the time of the last lift that was not a drag.
    return Latched(touchReleaseTime_) ? tap_ : 0;
}
uint32_t CApiMouse::GetTouchHold() {
    return Latched(touchReleaseTime_) ? hold_ : 0;
}

void CApiMouse::ShowCursor(bool show) {
    // When the state already matches, no calls are made.
    if ((cursorShown_ != 0) == show) return;
    if (show) {
        // The loop repeats until the display count that the call returns reaches 0 (show) or drops
        // below 0 (hide), however far earlier unbalanced calls have moved it.
        while (plat::ShowCursor(true) < 0) {
        }
    } else {
        while (plat::ShowCursor(false) >= 0) {
        }
    }
    cursorShown_ = show ? 1 : 0;
}

void CApiMouse::SetCursorId(int32_t id) {
    if (id == cursorId_) return;
    // The cursor is set only when the id changes; WM_SETCURSOR then keeps applying cursorId_ over
    // the client area.
    plat::SetCursor(id == -1 ? plat::IDC_ARROW : static_cast<uint32_t>(id));
    cursorId_ = id;
}

void CApiMouse::ResetTouch(uint32_t which) {
    // 0 clears the tap and 1 clears the hold; any other value changes nothing.
    if (which == 0) tap_ = 0;
    if (which == 1) hold_ = 0;
}

void CApiMouse::Attach(void* instance, plat::WindowId window) {
    instance_ = instance;
    window_ = window;
    plat::RegisterTouchWindow(window, 0);
    // The platform's client-coordinate cursor calls (hot-spot warps) now
    // reach this window, with the rotation applied.
    plat::CursorHooks hooks;
    // The lambdas capture this, so the destructor removes the hooks before the object goes away.
    hooks.set = [this](int x, int y) { SetCursorPos(x, y); };
    hooks.get = [this](int* x, int* y) {
        plat::Point pt;
        GetCursorPos(pt);
        *x = pt.x;
        *y = pt.y;
    };
    plat::SetCursorHooks(std::move(hooks));
    servesCursorCalls_ = true;
}

CApiMouse::~CApiMouse() {
    // The hooks are reset only when Attach installed them.
    if (servesCursorCalls_) plat::SetCursorHooks(plat::CursorHooks{});
}

void CApiMouse::SetRotation(bool rotate, IOutputHeight* output) {
    rotate_ = rotate;
    output_ = output;
}

plat::Point CApiMouse::TouchPointToClient(const plat::TouchInput& input) {
    // Touch positions come in hundredths of a screen pixel, so they are divided by 100 before the
    // conversion to client coordinates.
    plat::Point pt{input.x / 100, input.y / 100};
    plat::ScreenToClient(window_, pt);
    return pt;
}

void CApiMouse::OnTouch(plat::WParam wParam, plat::LParam lParam) {
    // Touch is ignored while any mouse button is held, which mirrors Hook ignoring buttons during
    // a touch.
    if (leftDown_ || rightDown_ || middleDown_) return;
    uint32_t count = plat::LoWord(wParam);
    if (count == 0) return;
    std::vector<plat::TouchInput> inputs(count);
    if (!plat::GetTouchInputInfo(lParam, count, inputs.data())) return;
    // The handle is closed only when the read succeeded.
    plat::CloseTouchInputHandle(lParam);
    // Only the first contact is followed.
    const plat::TouchInput& in = inputs[0];
    uint32_t now = plat::TimeGetTime();
    if (in.flags & plat::TOUCHEVENTF_DOWN) {
        plat::Point pt = TouchPointToClient(in);
        touchStartX_ = pt.x;
        touchStartY_ = pt.y;
        // The cursor is moved to the touch point, so the screens that read the cursor see where
        // the finger is.
        plat::SetScreenCursorPos(in.x / 100, in.y / 100);
        plat::SetCapture(window_);
        touchDownTime_ = now;
    } else if (in.flags & plat::TOUCHEVENTF_UP) {
        plat::ReleaseCapture();
        // A touch released before it counted as a drag becomes a tap or a hold by how long it was
        // down: 300 ms gives a tap and 700 ms gives a hold.
        if (!dragged_) {
            if (now - touchDownTime_ < kHoldMs)
                tap_ = 1;
            else
                hold_ = 1;
            touchReleaseTime_ = now;
        } else {
            tap_ = 0;
        }
        // Lifting the finger ends the touch and resets the drag state for the next one.
        touchActive_ = 0;
        dragged_ = 0;
    } else if (in.flags & plat::TOUCHEVENTF_MOVE) {
        plat::Point pt = TouchPointToClient(in);
        plat::SetScreenCursorPos(in.x / 100, in.y / 100);
        // Starting at (100, 100), a move to (111, 100) is 11 pixels along x, more than 10, so the
        // touch becomes a drag and cannot end as a tap or hold.
        if (!dragged_ && (std::abs(pt.x - touchStartX_) > kDragPixels ||
                          std::abs(pt.y - touchStartY_) > kDragPixels)) {
            dragged_ = 1;
            touchDownTime_ = 0;
            tap_ = 0;
        }
    }
}

// --- Keyboard ------------------------------------------------------------------

CApiKeyboard::CApiKeyboard() {
    // The table is built here, so no key query waits to build it later.
    ScanCodeTable();
}

uint8_t CApiKeyboard::VirtualKeyOfScanCode(uint32_t scanCode) {
    // The mask keeps the index inside the 256 entries; extended keys (+0x80) fall in the upper
    // half.
    return ScanCodeTable()[scanCode & 0xFF];
}

uint32_t CApiKeyboard::Hook(plat::WindowId, uint32_t message, plat::WParam wParam, plat::LParam) {
    // While disabled, messages leave the key table untouched.
    if (!enabled_) return 0;
    // The low byte of wParam is used as the virtual key, so every value indexes the 256-entry
    // arrays.
    uint8_t vk = static_cast<uint8_t>(wParam & 0xFF);
    if (message == plat::WM_KEYDOWN) {
        // The repeats of a held key are no new press: one acted on stays so.
        if (keys_[vk] == 0) pressPass_[vk] = PumpPassNumber() + 1;
        keys_[vk] = 0x80;
    } else if (message == plat::WM_KEYUP) {
        // A press is latched only if it still carries a pass stamp, so a press that ForgetPresses
        // already cleared leaves nothing latched.
        if (pressPass_[vk] != 0) {
            pressed_[vk] = 1;
            releaseTime_[vk] = plat::TimeGetTime();
        }
        // On key-up the messages carry the generic Shift code, so the sided Shift entries, like
        // every other key except Ctrl, are cleared here.
        if (vk != plat::VK_SHIFT) {
            keys_[vk] = 0;
        } else {
            // Releasing Shift drops every held key but the Ctrl keys.
            for (int k = 0; k < 256; ++k) {
                if (k != plat::VK_CONTROL && k != plat::VK_LCONTROL && k != plat::VK_RCONTROL)
                    keys_[k] = 0;
            }
        }
    }
    return 0;
}

uint32_t CApiKeyboard::IsKeyDown(uint32_t scanCode) {
    if (!enabled_) return 0;
    uint8_t vk = VirtualKeyOfScanCode(scanCode);
    // Key messages carry only the generic Shift and Ctrl codes, so the left and right variants are
    // read from the live key state each time they are asked for.
    if (vk == plat::VK_LSHIFT || vk == plat::VK_RSHIFT || vk == plat::VK_LCONTROL ||
        vk == plat::VK_RCONTROL)
        keys_[vk] = (plat::GetAsyncKeyState(vk) & 0x8000) ? 0x80 : 0;
    // A key that is no longer held but was pressed in the current pass still reads as down. An
    // unmapped scan code maps to vk 0 and always reads 0.
    if (keys_[vk] == 0 && vk != 0 && pressPass_[vk] == PumpPassNumber() + 1) return 0x80;
    return keys_[vk];
}

uint32_t CApiKeyboard::GetKeyPress(uint32_t scanCode) {
    if (!enabled_) return 0;
    const uint8_t vk = VirtualKeyOfScanCode(scanCode);
    // The press must be latched and released less than a second ago; an older press reads 0 until
    // ClearPresses or ForgetPresses clears it.
    return vk != 0 && pressed_[vk] != 0 && Latched(releaseTime_[vk]) ? 1 : 0;
}

void CApiKeyboard::ForgetPresses() {
    // Clearing the stamps also means that a key held now latches nothing when it is let go.
    for (uint64_t& p : pressPass_) p = 0;
    ClearPresses();
}

void CApiKeyboard::ClearPresses() {
    for (uint8_t& p : pressed_) p = 0;
}

void CApiKeyboard::Disable() {
    for (uint8_t& k : keys_) k = 0;
    ForgetPresses();
    // After this, every query returns 0 and Hook ignores messages until Enable is called.
    enabled_ = 0;
}

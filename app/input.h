// The mouse and keyboard objects: window-message hooks that only record
// state (buttons, clicks latched for a second, wheel, touch, a key table),
// polled by the screens through the view object.
#pragma once
#include <atomic>
#include <cstdint>

#include "app/win_hook.h"
#include "platform/messages.h"

class IMouse {
public:
    virtual ~IMouse() = default;
    virtual void GetCursorPos(plat::Point& pt) = 0;
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;
    virtual void ClearClicks() = 0;
    // Ends the reading of the buttons' presses as down for the rest of their
    // pass (see CApiMouse) and drops a latched touch tap: a screen
    // that acted on a press and now waits for its release then sees only
    // what is held.
    virtual void ForgetPresses() = 0;
    virtual uint32_t IsLeftDown() = 0;
    virtual uint32_t IsRightDown() = 0;
    virtual uint32_t IsMiddleDown() = 0;
    virtual uint32_t GetTouchTap() = 0;
    virtual uint32_t GetTouchHold() = 0;
    virtual uint32_t GetTouchState() = 0;
    virtual uint32_t GetLeftClick() = 0;
    virtual uint32_t GetRightClick() = 0;
    virtual uint32_t GetMiddleClick() = 0;
    virtual uint32_t GetTouchTap2() = 0;
    virtual int32_t GetWheel() = 0;
    virtual void SetWheel(int32_t value) = 0;
    virtual uint32_t IsCursorShown() = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual int32_t GetCursorId() = 0;
    virtual void SetCursorId(int32_t id) = 0;
    virtual void ResetTouch(uint32_t which) = 0;
    virtual void Attach(void* instance, plat::WindowId window) = 0;
};

class IKeyboard {
public:
    virtual ~IKeyboard() = default;
    // By DirectInput-style scan code (+0x80 for extended keys).
    virtual uint32_t IsKeyDown(uint32_t scanCode) = 0;
    // A press of the key let go within the last second that no screen has
    // acted on yet, latched as the mouse latches a click.
    virtual uint32_t GetKeyPress(uint32_t scanCode) = 0;
    // As IMouse::ForgetPresses, for the keys; a latched press is done too.
    virtual void ForgetPresses() = 0;
    // As IMouse::ClearClicks: drops the latched presses.
    virtual void ClearPresses() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
};

class CApiMouse : public IMouse, public IWinHook {
public:
    CApiMouse() = default;
    ~CApiMouse() override;

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // The pointer in client coordinates (turned when the display is rotated).
    void GetCursorPos(plat::Point& pt) override;
    // Places the pointer at client coordinates given as GetCursorPos reports them.
    void SetCursorPos(int32_t x, int32_t y) override;
    void ClearClicks() override;
    void ForgetPresses() override;
    // A button reads as down while it is held, and also until the next pump
    // pass begins when it went down in this one: a click whose press and
    // release came in one pass (a pass that took longer than the click) is
    // still seen by the screens, which read the buttons between passes. A
    // pass ends at each release (see PumpMessagePass), so several clicks
    // made between two passes are read one pass each, in order.
    uint32_t IsLeftDown() override { return HeldOrPressedThisPass(leftDown_, leftPressPass_); }
    uint32_t IsRightDown() override { return HeldOrPressedThisPass(rightDown_, rightPressPass_); }
    uint32_t IsMiddleDown() override {
        return HeldOrPressedThisPass(middleDown_, middlePressPass_);
    }
    uint32_t GetTouchTap() override;
    uint32_t GetTouchHold() override;
    uint32_t GetTouchState() override { return dragged_; }
    uint32_t GetLeftClick() override;
    uint32_t GetRightClick() override;
    uint32_t GetMiddleClick() override;
    uint32_t GetTouchTap2() override { return GetTouchTap(); }
    int32_t GetWheel() override { return wheel_; }
    void SetWheel(int32_t value) override { wheel_ = value; }
    uint32_t IsCursorShown() override { return cursorShown_; }
    void ShowCursor(bool show) override;
    int32_t GetCursorId() override { return cursorId_; }
    void SetCursorId(int32_t id) override;
    void ResetTouch(uint32_t which) override;
    // Keeps the window and registers it for touch; from then on the mouse also
    // serves plat::SetCursorPos / plat::GetCursorPos (until it is deleted).
    void Attach(void* instance, plat::WindowId window) override;

    // The height of the picture's output, which the "rotate" start option
    // turns positions against.
    class IOutputHeight {
    public:
        virtual ~IOutputHeight() = default;
        virtual int32_t OutputHeight() = 0;
    };
    // The "rotate" start option: positions are turned by 90 degrees against
    // the output height that `output` reports (0 without one).
    void SetRotation(bool rotate, IOutputHeight* output);
    void SetTouchActive(uint32_t active) { touchActive_ = active; }

private:
    static uint32_t HeldOrPressedThisPass(uint32_t down, const std::atomic<uint64_t>& pressPass);
    void OnTouch(plat::WParam wParam, plat::LParam lParam);
    plat::Point TouchPointToClient(const plat::TouchInput& input);

    void* instance_ = nullptr;
    plat::WindowId window_ = 0;
    uint32_t leftDown_ = 0, leftClicked_ = 0, leftReleaseTime_ = 0;
    uint32_t rightDown_ = 0, rightClicked_ = 0, rightReleaseTime_ = 0;
    uint32_t middleDown_ = 0, middleClicked_ = 0, middleReleaseTime_ = 0;
    // The pump pass of each button's last press, plus one (0: none).
    std::atomic<uint64_t> leftPressPass_{0}, rightPressPass_{0}, middlePressPass_{0};
    uint32_t touchActive_ = 0;
    uint32_t tap_ = 0, hold_ = 0;
    uint32_t touchReleaseTime_ = 0;
    uint32_t touchDownTime_ = 0;
    uint32_t cursorShown_ = 1;
    int32_t wheel_ = 0;
    int32_t cursorId_ = -1;
    int32_t touchStartX_ = 0, touchStartY_ = 0;
    uint32_t dragged_ = 0;
    bool rotate_ = false;
    IOutputHeight* output_ = nullptr;
    bool servesCursorCalls_ = false;
};

class CApiKeyboard : public IKeyboard, public IWinHook {
public:
    CApiKeyboard();
    ~CApiKeyboard() override = default;

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // A key reads as down while it is held, and also until the next pump
    // pass begins when it went down in this one, as the mouse's buttons do:
    // a key pressed and released within one pass is still seen, and keys
    // tapped between two passes are read one pass each (a pass ends at each
    // key release).
    uint32_t IsKeyDown(uint32_t scanCode) override;
    // A press is latched when it is let go before a screen acted on it
    // (ForgetPresses): a key tapped while no screen reads the keys (the
    // script running between two pages) is still there for the next one,
    // which asks for presses as it asks for clicks.
    uint32_t GetKeyPress(uint32_t scanCode) override;
    void ForgetPresses() override;
    void ClearPresses() override;
    void Enable() override { enabled_ = 1; }
    void Disable() override;

    // The virtual key of a scan code (0 when it has none).
    static uint8_t VirtualKeyOfScanCode(uint32_t scanCode);

private:
    uint8_t keys_[256] = {};
    // The pump pass of each key's last press, plus one (0: none, or the
    // press was acted on).
    uint64_t pressPass_[256] = {};
    // Presses let go before they were acted on, and when they were let go.
    uint8_t pressed_[256] = {};
    uint32_t releaseTime_[256] = {};
    uint32_t enabled_ = 0;
};

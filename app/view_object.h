// The holder of the mouse and keyboard objects and the input query by
// virtual input code that every screen polls.
#pragma once
#include <cstdint>

#include "app/input.h"
#include "core/effect_wait.h"

enum INPUT_CODE : uint32_t {
    // 0x00 - 0xFE: one key by scan code.
    INPUT_DECIDE = 0x100,  // left button or tap, Return, keypad Enter
    INPUT_CANCEL = 0x101,  // right button or hold, Escape, Delete
    INPUT_SHIFT = 0x102,
    INPUT_CTRL = 0x103,
    INPUT_EXTRA = 0x104,       // either extra input word
    INPUT_EXTRA_WORD = 0x108,  // the first extra input word
    INPUT_LBUTTON = 0x200,
    INPUT_RBUTTON = 0x201,
    INPUT_MBUTTON = 0x202,
    INPUT_TOUCH_DRAG = 0x400,
    // Codes the screens list for auto mode, quick save, quick load and the
    // settings; the query has no input behind them and answers 0.
    INPUT_AUTO = 0x801,
    INPUT_QUICK_SAVE = 0x804,
    INPUT_QUICK_LOAD = 0x808,
    INPUT_SETTINGS = 0x820,
};

// Where the input query reads system value 55 of the running game.
class ISystemFlagsSource {
public:
    virtual ~ISystemFlagsSource() = default;
    virtual uint32_t SystemFlags() = 0;
};

class CViewObject : public IWaitInput {
public:
    CViewObject() = default;
    ~CViewObject() override = default;

    // What a skippable wait reads (0 for a device the object does not hold).
    bool IsKeyDown(uint32_t scanCode) override {
        return keyboard != nullptr && keyboard->IsKeyDown(scanCode) != 0;
    }
    bool IsLeftDown() override { return mouse != nullptr && mouse->IsLeftDown() != 0; }
    bool IsRightDown() override { return mouse != nullptr && mouse->IsRightDown() != 0; }
    bool GetTouchTap() override { return mouse != nullptr && mouse->GetTouchTap() != 0; }
    bool GetTouchHold() override { return mouse != nullptr && mouse->GetTouchHold() != 0; }
    int32_t GetWheel() override { return mouse != nullptr ? mouse->GetWheel() : 0; }
    uint32_t GetExtraInput(int index) override {
        return index == 0 || index == 1 ? extraInput[index] : 0;
    }

    // Non-zero when the input is present: held now (pressed 0) or clicked
    // within the latch time (pressed non-zero; a key then reads as held or
    // as a press let go within that time that no screen acted on).
    uint32_t IsInputCode(uint32_t code, uint32_t pressed);
    void SetExtraInput(uint32_t value) { extraInput[0] = value; }
    // Buttons and keys pressed in this pump pass read as down only while
    // held from now on (the press has been acted on).
    void ForgetPresses() {
        if (mouse != nullptr) mouse->ForgetPresses();
        if (keyboard != nullptr) keyboard->ForgetPresses();
    }
    // Where the query reads system value 55 (bit 14 masks Shift, Ctrl and the
    // extra inputs); until set it reads 0.
    void SetSystemFlagsSource(ISystemFlagsSource* source) { systemFlags_ = source; }

    IMouse* mouse = nullptr;
    IKeyboard* keyboard = nullptr;
    uint32_t unused = 0;
    // [0]: fast-forward (code 0x108), [1]: skip in progress; either one gives 0x104.
    uint32_t extraInput[2] = {0, 0};

private:
    bool InputsMasked();
    ISystemFlagsSource* systemFlags_ = nullptr;
};

// The view object, made on first use ("Failed to create the View Object").
CViewObject* GetViewObject();
// Deletes the view object (the stop step); the next GetViewObject makes a new one.
void DeleteViewObject();

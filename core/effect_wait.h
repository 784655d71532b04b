// Skippable timed waits on the main thread: the window keeps working while
// the time runs, and the player's inputs end the wait early.
#pragma once
#include <cstdint>

// The view object's input query as far as a wait needs it. The view object
// implements it over its mouse and keyboard (answering 0 for a device it
// does not hold).
class IWaitInput {
public:
    virtual ~IWaitInput() = default;
    // A key by DirectInput scan code.
    virtual bool IsKeyDown(uint32_t scanCode) = 0;
    virtual bool IsLeftDown() = 0;
    virtual bool IsRightDown() = 0;
    virtual bool GetTouchTap() = 0;   // a latched touch tap
    virtual bool GetTouchHold() = 0;  // a latched touch hold
    virtual int32_t GetWheel() = 0;   // the wheel counter
    // The view object's extra input words (index 0 and 1).
    virtual uint32_t GetExtraInput(int index) = 0;
};

// The game document as a wait sees it.
class IWaitDocument {
public:
    virtual ~IWaitDocument() = default;
    // The system-request word exists (the document has been created).
    virtual bool HasRequestWord() = 0;
    virtual uint32_t GetRequestWord() = 0;
    // Serves the pending system requests (menus, settings, quit).
    virtual void ServeRequests() = 0;
    // Opens or closes the full-screen menu window as the pointer asks, and
    // nothing else. A wait that serves no requests still does this, so the
    // menu can be reached while the game rests in such a wait.
    virtual void ServeFullScreenMenu() {}
    // The script forbids skipping: the variable store and its system values
    // exist and system flag 0x4000 is set.
    virtual bool IsSkipForbidden() = 0;
};

// The application's message pump, which long waits keep running. The
// application hands it over at start-up.
class IMessagePump {
public:
    virtual ~IMessagePump() = default;
    // One pass of the pump; false once the application is quitting.
    virtual bool PumpOnce() = 0;
    // Waits idle for at most ms milliseconds, returning early when the
    // window system has news for the pump. By default it sleeps 1 ms (it
    // only yields when 3 ms or less are left).
    virtual void WaitForMessages(uint32_t ms);
};
void SetMessagePump(IMessagePump* pump);
// One pass of the pump handed over; without one a pass does nothing and the
// application runs on.
bool PumpApplicationMessages();
// The pump's idle wait (without a pump as the default one).
void WaitApplicationMessages(uint32_t ms);

// Skip bits: which inputs end a wait.
enum : uint32_t {
    kSkipRequest = 0x01,  // a system request of the key mask (waits that serve input)
    kSkipDecide = 0x02,   // Enter, keypad Enter, left button, touch tap
    kSkipCancel = 0x04,   // Escape, Delete, right button, touch hold
    kSkipWheel = 0x08,    // the wheel moved
    kSkipExtra = 0x10,    // an extra input word is set
    kSkipCtrl = 0x20,     // Ctrl held
    kSkipShift = 0x40,    // Shift held
};

class CEffectWait {
public:
    // Thrown by value to end a wait or an animation early; only 1 is thrown.
    enum tagEVENT_SKIP { EVENT_SKIP = 1 };

    CEffectWait() = default;
    CEffectWait(IWaitDocument* doc, IWaitInput* input, uint32_t skip, uint32_t mask)
        : skipBits(skip), keyMask(mask), document(doc), view(input) {}

    // Waits until start + ms. Returns 0 when the time ran out or the
    // application is quitting, 1 when the wait was skipped.
    int Wait(uint32_t ms, bool serveInput);
    // Throws tagEVENT_SKIP when one of the skip bits' inputs holds.
    void CheckSkip();

    uint32_t skipBits = 0;
    uint32_t keyMask = 0;  // the system-request bits that end the wait (skip bit 0)
    uint32_t start = 0;    // clock value at which the wait began; set by the owner
    IWaitDocument* document = nullptr;
    IWaitInput* view = nullptr;
};

// Screens run modally over the game (settings, save and load, the backlog,
// the dialogs) own the mouse and the keys while they run: the click or key
// that works a screen is not also a skip of an animation that was already
// running below it. OverScreenCount is the number of such screens open now
// (read on any thread); a COverScreen is one of them, for its lifetime (main
// thread).
uint32_t OverScreenCount();
class COverScreen {
public:
    COverScreen();
    ~COverScreen();
    COverScreen(const COverScreen&) = delete;
    COverScreen& operator=(const COverScreen&) = delete;
};

/*
 * Tests CEffectWait, which waits a given number of milliseconds from its start time while pumping
 * messages. The wait returns 1 as soon as an input allowed by its skip bits is held, and 0 when
 * the time runs out or the pump reports quitting. FakeInput supplies held keys, buttons, touches,
 * wheel and extra words; FakeDocument supplies the request word and the skip-forbidden flag and
 * counts served requests and menu passes. PumpedClock installs itself as both message pump and
 * clock, so time moves only by its step on each PumpOnce and pump counts are exact. Tests set
 * wait.start to clock.Now() before each Wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "core/effect_wait.h"
#include "platform/sync.h"

namespace {

// Each query returns a plain field the test sets beforehand; keys holds the codes currently held
// down.
class FakeInput : public IWaitInput {
public:
    bool IsKeyDown(uint32_t code) override { return keys.count(code) != 0; }
    bool IsLeftDown() override { return left; }
    bool IsRightDown() override { return right; }
    bool GetTouchTap() override { return tap; }
    bool GetTouchHold() override { return hold; }
    int32_t GetWheel() override { return wheel; }
    uint32_t GetExtraInput(int index) override { return extra[index]; }

    std::set<uint32_t> keys;
    bool left = false, right = false, tap = false, hold = false;
    int32_t wheel = 0;
    uint32_t extra[2] = {0, 0};
};

// hasWord starts true, standing for a document that exists. The two counters record how often the
// wait served requests and the full-screen menu.
class FakeDocument : public IWaitDocument {
public:
    bool HasRequestWord() override { return hasWord; }
    uint32_t GetRequestWord() override { return word; }
    void ServeRequests() override { ++served; }
    void ServeFullScreenMenu() override { ++menuServed; }
    bool IsSkipForbidden() override { return forbidden; }
    bool hasWord = true;
    uint32_t word = 0;
    bool forbidden = false;
    int served = 0;
    int menuServed = 0;
};

// A clock that moves only when the pump runs, so every wait is deterministic.
class PumpedClock : public IMessagePump {
public:
    // The test clock lambda captures this, so the destructor must remove both hooks before the
    // object goes away.
    explicit PumpedClock(uint32_t start, uint32_t step = 10) : now_(start), step_(step) {
        plat::SetClockForTesting([this] { return now_.load(); });
        SetMessagePump(this);
    }
    ~PumpedClock() override {
        SetMessagePump(nullptr);
        plat::SetClockForTesting(nullptr);
    }
    // Each pump advances the clock by one step. Returning false (quit) makes the wait end with 0
    // after that pump.
    bool PumpOnce() override {
        ++pumps;
        now_ += step_;
        return !quit;
    }
    uint32_t Now() const { return now_; }
    int pumps = 0;
    bool quit = false;

private:
    std::atomic<uint32_t> now_;
    uint32_t step_;
};

}  // namespace

// The wait time is already over at start, so Wait returns 0 before pumping or checking input, and
// the held left button never gets a chance to skip.
TEST(EffectWaitTest, ZeroWaitReturnsAtOnceWithoutPumping) {
    PumpedClock clock(5000);
    FakeInput input;
    input.left = true;  // would skip, but the time is already over
    CEffectWait wait(nullptr, &input, 0x7F, 0);
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(0, true), 0);
    EXPECT_EQ(clock.pumps, 0);
}

// Starting at 100 with 10 ms steps, a 50 ms wait reaches 150 after exactly 5 pumps, and with input
// served ServeRequests runs once per pass. A quitting pump then ends even a 100000 ms wait after
// one pump.
TEST(EffectWaitTest, TimeRunsOutAndQuittingEndsTheWait) {
    PumpedClock clock(100, 10);
    FakeInput input;
    FakeDocument doc;
    CEffectWait wait(&doc, &input, 0x7F, 0xF);
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(50, true), 0);
    EXPECT_EQ(clock.pumps, 5);
    EXPECT_EQ(doc.served, 5);  // requests are served on every pass

    clock.quit = true;
    clock.pumps = 0;
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(100000, false), 0);
    EXPECT_EQ(clock.pumps, 1);
}

// Each bit enables a group of inputs: 0x02 the decide inputs, 0x04 the cancel inputs, 0x08 any
// non-zero wheel, 0x10 the extra input words, 0x20 ctrl and 0x40 shift. A forbidden document
// blocks the 0x10, 0x20 and 0x40 groups but not the wheel or decide, and a key outside the set
// bits never skips.
TEST(EffectWaitTest, SkipBitsAgainstHeldInputs) {
    struct Case {
        const char* what;
        uint32_t bits;
        std::function<void(FakeInput&)> hold;
        bool forbidden;  // system flag 0x4000
        bool skips;
    };
    auto key = [](uint32_t code) { return [code](FakeInput& in) { in.keys.insert(code); }; };
    const Case cases[] = {
        {"enter", 0x02, key(0x1C), false, true},
        {"keypad enter", 0x02, key(0x9C), false, true},
        {"left button", 0x02, [](FakeInput& in) { in.left = true; }, false, true},
        {"touch tap", 0x02, [](FakeInput& in) { in.tap = true; }, false, true},
        {"enter, bit off", 0x7D, key(0x1C), false, false},
        {"escape", 0x04, key(0x01), false, true},
        {"delete", 0x04, key(0xD3), false, true},
        {"right button", 0x04, [](FakeInput& in) { in.right = true; }, false, true},
        {"touch hold", 0x04, [](FakeInput& in) { in.hold = true; }, false, true},
        {"escape as decide", 0x02, key(0x01), false, false},
        {"wheel", 0x08, [](FakeInput& in) { in.wheel = -1; }, false, true},
        {"wheel, forbidden", 0x08, [](FakeInput& in) { in.wheel = 2; }, true, true},
        {"extra word 0", 0x10, [](FakeInput& in) { in.extra[0] = 1; }, false, true},
        {"extra word 1", 0x10, [](FakeInput& in) { in.extra[1] = 5; }, false, true},
        {"extra, forbidden", 0x10, [](FakeInput& in) { in.extra[0] = 1; }, true, false},
        {"left ctrl", 0x20, key(0x1D), false, true},
        {"right ctrl", 0x20, key(0x9D), false, true},
        {"ctrl, forbidden", 0x20, key(0x1D), true, false},
        {"left shift", 0x40, key(0x2A), false, true},
        {"right shift", 0x40, key(0x36), false, true},
        {"shift, forbidden", 0x40, key(0x36), true, false},
        {"enter, forbidden", 0x72, key(0x1C), true, true},
        {"ctrl under 0x72", 0x72, key(0x9D), false, true},
        {"nothing held", 0x7F, [](FakeInput&) {}, false, false},
        {"other key", 0x7F, key(0x39), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh clock and fresh fakes per case keep held inputs and pump counts from carrying
        // over.
        PumpedClock clock(0);
        FakeInput input;
        FakeDocument doc;
        doc.forbidden = c.forbidden;
        c.hold(input);
        CEffectWait wait(&doc, &input, c.bits, 0);
        bool thrown = false;
        // CheckSkip reports a skip by throwing tagEVENT_SKIP with value 1; returning normally
        // means no skip.
        try {
            wait.CheckSkip();
        } catch (CEffectWait::tagEVENT_SKIP e) {
            thrown = true;
            EXPECT_EQ(e, 1);
        }
        EXPECT_EQ(thrown, c.skips);
        wait.start = clock.Now();
        // Wait must agree with CheckSkip: 1 on a skip, otherwise 0 once the 100 ms run out.
        EXPECT_EQ(wait.Wait(100, false), c.skips ? 1 : 0);
    }
}

TEST(EffectWaitTest, SystemRequestOfTheKeyMaskSkipsOnlyWhenServingInput) {
    PumpedClock clock(0);
    FakeInput input;
    FakeDocument doc;
    doc.word = 0x4;
    // keyMask 0xF covers the request word 0x4, so with input served the wait skips and returns 1.
    // The wait that does not serve input ignores the word, leaving served at the 1 from the first
    // wait.
    CEffectWait wait(&doc, &input, 0x01, 0xF);
    EXPECT_EQ(wait.Wait(100, true), 1);
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(100, false), 0);  // not serving input: the word is not looked at
    EXPECT_EQ(doc.served, 1);

    // 0x4 & 0x10 is 0, so the request no longer skips.
    wait.keyMask = 0x10;  // a request outside the mask
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(100, true), 0);
    // Without a document (hasWord false), requests are neither served nor able to skip.
    doc.hasWord = false;  // no document yet: nothing served, nothing skips
    doc.served = 0;
    wait.keyMask = 0xF;
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(100, true), 0);
    EXPECT_EQ(doc.served, 0);
}

// A wait that serves no requests leaves them pending but still opens and
// closes the full-screen menu window; before the document exists, neither.
TEST(EffectWaitTest, AWaitServingNoRequestsStillServesTheFullScreenMenu) {
    PumpedClock clock(0);
    FakeInput input;
    FakeDocument doc;
    doc.word = 0x4;
    CEffectWait wait(&doc, &input, 0x01, 0xF);
    // Not serving input leaves ServeRequests uncalled, yet the full-screen menu is still served
    // during the wait.
    EXPECT_EQ(wait.Wait(100, false), 0);
    EXPECT_EQ(doc.served, 0);
    EXPECT_GT(doc.menuServed, 0);
    // Once hasWord is false, the menu is not served either.
    doc.hasWord = false;
    doc.menuServed = 0;
    wait.start = clock.Now();
    EXPECT_EQ(wait.Wait(100, false), 0);
    EXPECT_EQ(doc.menuServed, 0);
}

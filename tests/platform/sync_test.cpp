#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(EventTest, WaitForOneTimesOut) {
    plat::Event e(true, false);
    auto start = Clock::now();
    EXPECT_FALSE(e.Wait(30));
    EXPECT_GE(MillisecondsSince(start), 30);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
}

TEST(EventTest, ManualStaysSetAutoReleasesOneWait) {
    plat::Event manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));

    plat::Event automatic(false, false);
    automatic.Set();
    automatic.Set();  // setting twice still releases one wait
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    automatic.Set();
    automatic.Reset();
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(EventTest, WaitForAnyGivesTheLowestSignalledIndex) {
    plat::Event a(false, false), b(true, false), c(false, false);
    plat::Event* events[] = {&a, &b, &c};
    auto start = Clock::now();
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 20), plat::kWaitTimeout);
    EXPECT_GE(MillisecondsSince(start), 20);
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 0), plat::kWaitTimeout);

    c.Set();
    b.Set();
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 0), 1u);  // b is manual: stays set
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 0), 1u);
    b.Reset();
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 0), 2u);  // c is auto: consumed
    EXPECT_EQ(plat::Event::WaitAny(events, 3, 0), plat::kWaitTimeout);
    a.Set();
    c.Set();
    EXPECT_EQ(plat::Event::WaitAny(events, 3, plat::kInfinite), 0u);
    EXPECT_TRUE(c.Wait(0));  // only the returned event was consumed
}

TEST(EventTest, ThreadedSetWakesAWaiter) {
    plat::Event a(false, false), b(false, false);
    plat::Event* events[] = {&a, &b};
    std::thread t([&b] {
        plat::Sleep(20);
        b.Set();
    });
    EXPECT_EQ(plat::Event::WaitAny(events, 2, 5000), 1u);
    t.join();

    std::thread u([&a] {
        plat::Sleep(10);
        a.Set();
    });
    EXPECT_TRUE(a.Wait(plat::kInfinite));
    u.join();
}

TEST(EventTest, ThreadedAutoResetReleasesOneWaiterPerSet) {
    plat::Event e(false, false);
    std::atomic<int> woken{0};
    auto waiter = [&] {
        if (e.Wait(300)) ++woken;
    };
    std::thread t1(waiter), t2(waiter);
    plat::Sleep(30);
    e.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(e.Wait(0));
}

// The child of ThreadedExitWhileAThreadWaitsEnds: a thread waits for an
// event that never comes, and the process ends with exit(), as a library's
// fatal error ends it (Xlib's when the display goes away).
TEST(EventChild, DISABLED_ExitsWhileAThreadWaits) {
    static plat::Event never(true, false);
    static std::atomic<bool> waiting{false};
    std::thread([] {
        waiting = true;
        never.Wait(plat::kInfinite);
    }).detach();
    while (!waiting) plat::Sleep(1);
    plat::Sleep(50);
    std::printf("waiting\n");
    std::fflush(stdout);
    std::exit(0);
}

// exit() runs the destructors of static objects while other threads still
// run: the events' shared condition variable, which a thread waits on, must
// not be destroyed under it (that blocks the process for good).
TEST(EventTest, ThreadedExitWhileAThreadWaitsEnds) {
    plat::ChildProcess child;
    ASSERT_TRUE(child.Start({plat::ExecutablePath(), "--gtest_also_run_disabled_tests",
                             "--gtest_filter=EventChild.DISABLED_ExitsWhileAThreadWaits"},
                            {}));
    std::string line;
    bool waited = false, ended = false;
    // The output ends with the process; a hang leaves it open.
    for (;;) {
        const auto before = Clock::now();
        if (!child.ReadLine(line, 30000)) {
            ended = MillisecondsSince(before) < 29000;
            break;
        }
        if (line == "waiting") waited = true;
    }
    if (!ended) child.Kill();
    EXPECT_TRUE(waited);
    ASSERT_TRUE(ended) << "the process did not end after exit()";
    EXPECT_EQ(child.Wait(), 0);
}

TEST(SleepTest, ZeroYieldsOthersSleepAtLeastTheirTime) {
    auto start = Clock::now();
    plat::Sleep(0);
    EXPECT_LT(MillisecondsSince(start), 1000);
    for (uint32_t ms : {1u, 15u}) {
        start = Clock::now();
        plat::Sleep(ms);
        EXPECT_GE(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count(),
            ms * 1000)
            << ms;
    }
}

// The real clock is the monotonic clock in milliseconds, cut to 32 bits.
TEST(ClockTest, RealClockIsMonotonicMillisecondsModulo32Bits) {
    auto now = [] {
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                .count();
        return static_cast<uint32_t>(ms);
    };
    uint32_t before = now();
    uint32_t t = plat::TimeGetTime();
    uint32_t after = now();
    EXPECT_LE(static_cast<uint32_t>(t - before), static_cast<uint32_t>(after - before) + 1);
    uint32_t t0 = plat::TimeGetTime();
    plat::Sleep(20);
    uint32_t elapsed = plat::TimeGetTime() - t0;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(ClockTest, InjectedClockWraps) {
    uint32_t fake = 0xFFFFFFF0u;
    plat::SetClockForTesting([&fake] { return fake; });
    uint32_t start = plat::TimeGetTime();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    fake += 0x20;  // past 2^32
    EXPECT_EQ(plat::TimeGetTime(), 0x10u);
    EXPECT_EQ(plat::TimeGetTime() - start, 0x20u);  // differences still hold
    plat::SetClockForTesting({});
    fake = 0;
    uint32_t a = plat::TimeGetTime();
    plat::Sleep(2);
    EXPECT_NE(plat::TimeGetTime(), 0u);
    EXPECT_GE(plat::TimeGetTime() - a, 1u);
}

}  // namespace

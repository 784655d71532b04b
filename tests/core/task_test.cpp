#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/task.h"
#include "platform/sync.h"

namespace {

// Drives the program clock by hand for one test.
class ManualClock {
public:
    explicit ManualClock(uint32_t start) : now_(start) {
        plat::SetClockForTesting([this] { return now_.load(); });
    }
    ~ManualClock() { plat::SetClockForTesting(nullptr); }
    void Set(uint32_t v) { now_ = v; }
    void Advance(uint32_t ms) { now_ += ms; }

private:
    std::atomic<uint32_t> now_;
};

class CountingTask : public IAppTask {
public:
    CountingTask(uint32_t every, uint32_t last, bool changes = false) : changes_(changes) {
        interval = every;
        lastRun = last;
    }
    void Tick() override {
        ++ticks;
        if (changes_) SetChanged();
        if (onTick) onTick();
    }
    std::atomic<int> ticks{0};
    std::function<void()> onTick;

private:
    bool changes_;
};

class FakeTarget : public IFrameTarget {
public:
    bool HasDrawingObjects() override { return exists; }
    bool IsReadyToDraw() override { return ready; }
    void DrawFrame() override { ++frames; }
    bool exists = true;
    bool ready = true;
    std::atomic<int> frames{0};
};

}  // namespace

TEST(AppTaskTest, EmptyListAsksForOneMillisecondAndDrawsNothing) {
    ManualClock clock(1000);
    CAppTask list;
    FakeTarget target;
    list.SetFrameTarget(&target);
    EXPECT_EQ(list.Run(), 1);
    EXPECT_EQ(target.frames, 0);
}

TEST(AppTaskTest, RunReportsWhetherEveryTaskRan) {
    ManualClock clock(1000);
    CAppTask list;
    CountingTask due(10, 900);
    CountingTask notDue(100, 950);  // due after 1050
    list.Add(&due);
    EXPECT_EQ(list.Run(), 0);  // every task ran
    EXPECT_EQ(due.ticks, 1);
    EXPECT_EQ(due.lastRun, 1000u);

    list.Add(&notDue);
    clock.Set(1020);
    EXPECT_EQ(list.Run(), 1);  // one task still waits
    EXPECT_EQ(due.ticks, 2);
    EXPECT_EQ(notDue.ticks, 0);
    clock.Set(1051);
    EXPECT_EQ(list.Run(), 0);
    EXPECT_EQ(notDue.ticks, 1);
}

TEST(AppTaskTest, ZeroIntervalTicksOncePerMillisecond) {
    ManualClock clock(500);
    CAppTask list;
    CountingTask task(0, 499);
    list.Add(&task);
    list.Run();
    list.Run();  // same millisecond: last run == now, not before it
    EXPECT_EQ(task.ticks, 1);
    clock.Advance(1);
    list.Run();
    EXPECT_EQ(task.ticks, 2);
}

TEST(AppTaskTest, OneFramePerPassHoweverManyTasksChanged) {
    ManualClock clock(1000);
    CAppTask list;
    FakeTarget target;
    list.SetFrameTarget(&target);
    CountingTask a(0, 0, true), b(0, 0, true), c(0, 0, false);
    list.AddAll({&a, &b, &c});
    list.Run();
    EXPECT_EQ(target.frames, 1);

    // Nothing changed: no frame.
    CountingTask quiet(0, 0, false);
    CAppTask other;
    other.SetFrameTarget(&target);
    other.Add(&quiet);
    other.Run();
    EXPECT_EQ(target.frames, 1);

    // Changed, but the renderer is not ready or has no drawing objects.
    clock.Advance(1);
    target.ready = false;
    list.Run();
    EXPECT_EQ(target.frames, 1);
    clock.Advance(1);
    target.ready = true;
    target.exists = false;
    list.Run();
    EXPECT_EQ(target.frames, 1);
    EXPECT_EQ(a.ticks, 3);  // ticks go on without drawing
}

TEST(AppTaskTest, DueAcrossTheClockWrap) {
    // Last run just before the wrap; the task is due 0x20 ms later, after it.
    ManualClock clock(0xFFFFFFF5u);
    CAppTask list;
    CountingTask task(0x20, 0xFFFFFFF0u);
    list.Add(&task);
    // last run + interval wraps to 0x10: unsigned arithmetic makes it due.
    EXPECT_EQ(list.Run(), 0);
    EXPECT_EQ(task.ticks, 1);

    task.lastRun = 0xFFFFFFF0u;
    clock.Set(0x05);  // past the wrap, before 0x10
    EXPECT_EQ(list.Run(), 1);
    EXPECT_EQ(task.ticks, 1);
    clock.Set(0x11);
    EXPECT_EQ(list.Run(), 0);
    EXPECT_EQ(task.ticks, 2);
    EXPECT_EQ(task.lastRun, 0x11u);
}

TEST(AppTaskTest, ListKeepsOrderAndEachTaskOnce) {
    ManualClock clock(100);
    CAppTask list;
    std::string order;
    CountingTask a(0, 0), b(0, 0), c(0, 0);
    a.onTick = [&] { order += 'a'; };
    b.onTick = [&] { order += 'b'; };
    c.onTick = [&] { order += 'c'; };
    list.AddAll({&b, &a, &b});
    list.Add(&a);
    list.Add(&c);
    list.Run();
    EXPECT_EQ(order, "bac");

    list.RemoveAll({&a, &c});
    EXPECT_FALSE(list.Contains(&a));
    EXPECT_TRUE(list.Contains(&b));
    list.Remove(&b);
    EXPECT_EQ(list.Run(), 1);  // empty again
    list.AddAll({&a, &b});
    list.Clear();
    EXPECT_FALSE(list.Contains(&a));
}

TEST(AppTaskTest, TickMayRemoveTasksAndAddOthers) {
    ManualClock clock(100);
    CAppTask list;
    CountingTask first(0, 0), second(0, 0), late(0, 0);
    first.onTick = [&] {
        list.Remove(&first);
        list.Remove(&second);
        list.Add(&late);
    };
    list.AddAll({&first, &second});
    list.Run();
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 0);
    EXPECT_EQ(late.ticks, 1);  // added at the end, visited in the same pass
    EXPECT_FALSE(list.Contains(&first));
    EXPECT_TRUE(list.Contains(&late));
}

TEST(AppTaskTest, ThreadedWorkerTicksAndStopsPromptly) {
    CAppTask list;
    FakeTarget target;
    list.SetFrameTarget(&target);
    CountingTask task(5, 0, true);
    list.Add(&task);
    CAppTaskWorker worker(list);
    worker.Start();
    EXPECT_TRUE(worker.IsRunning());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (task.ticks < 3 && std::chrono::steady_clock::now() < deadline) plat::Sleep(1);
    EXPECT_GE(task.ticks, 3);

    // The main thread keeps adding and removing while the worker runs.
    CountingTask extra(0, 0);
    for (int i = 0; i < 200; ++i) {
        list.Add(&extra);
        list.Remove(&extra);
    }

    auto before = std::chrono::steady_clock::now();
    worker.Stop();
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_GE(target.frames, 1);
    int ticks = task.ticks;
    plat::Sleep(20);
    EXPECT_EQ(task.ticks, ticks);  // nothing runs after the stop
}

// Between due ticks the worker stays idle instead of passing every
// millisecond; a task added meanwhile is run.
TEST(AppTaskTest, ThreadedWorkerIdlesUntilATaskIsDue) {
    class CountingList : public CAppTask {
    public:
        int Run() override {
            ++passes;
            return CAppTask::Run();
        }
        std::atomic<int> passes{0};
    } list;
    CountingTask slow(60, 0);
    list.Add(&slow);
    CAppTaskWorker worker(list);
    worker.Start();
    plat::Sleep(600);
    // About 10 ticks and 45 idle stretches of at most 15 ms; a worker that
    // passes every millisecond makes about 600.
    EXPECT_GE(slow.ticks, 3);
    EXPECT_LT(list.passes.load(), 200);

    CountingTask quick(0, 0);
    const auto added = std::chrono::steady_clock::now();
    list.Add(&quick);
    while (quick.ticks == 0 && std::chrono::steady_clock::now() - added < std::chrono::seconds(5))
        plat::Sleep(0);
    EXPECT_GE(quick.ticks, 1);
    worker.Stop();
    list.Clear();
}

/*
 * Checks that the window hook list calls hooks in the order they were added and stops at the first
 * one that returns nonzero. It also checks that the list stays consistent when hooks remove or
 * delete other hooks during a call, when a hook dispatches again from inside itself, when an
 * exception passes through, and when another thread edits the list. Each NamedHook appends its
 * letter to the shared g_trace, and the fixture clears g_trace before each test, so a test can
 * compare call order against a string.
 */
#include "app/win_hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared call log: every NamedHook::Hook appends one character, so "ab" means a ran and then b
// ran.
std::string g_trace;

// A hook that notes its name and runs an optional action.
class NamedHook : public IWinHook {
public:
    NamedHook(char name, uint32_t result, std::function<void(uint32_t)> action = nullptr)
        : name_(name), result_(result), action_(std::move(action)) {}
    // Logs the name before running the action, so a hook that dispatches again from its action
    // shows up ahead of the inner calls.
    uint32_t Hook(plat::WindowId, uint32_t message, plat::WParam, plat::LParam) override {
        g_trace += name_;
        if (action_) action_(message);
        return result_;
    }

private:
    char name_;
    uint32_t result_;
    std::function<void(uint32_t)> action_;
};

class HookList : public testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    CWinHookList list;
};

TEST_F(HookList, RunsInOrderUntilTheFirstConsumer) {
    NamedHook a('a', 0), b('b', 5), c('c', 7);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // a returns 0, so dispatch moves on; b returns 5, which stops it and becomes the result, so c
    // never runs.
    EXPECT_EQ(list.Dispatch(1, 0x10, 0, 0), 5u);
    EXPECT_EQ(g_trace, "ab");

    // Duplicates are called twice and removed together.
    g_trace.clear();
    CWinHookList dup;
    dup.Add(&a);
    dup.Add(&a);
    EXPECT_EQ(dup.Dispatch(1, 0x10, 0, 0), 0u);
    EXPECT_EQ(g_trace, "aa");
    // One Remove drops both entries of the same pointer, leaving a count of zero.
    dup.Remove(&a);
    EXPECT_EQ(dup.Count(), 0u);
    EXPECT_EQ(dup.Dispatch(1, 0x10, 0, 0), 0u);

    list.Clear();
    g_trace.clear();
    // With the list empty, nothing runs and the result is 0.
    EXPECT_EQ(list.Dispatch(1, 0x10, 0, 0), 0u);
    EXPECT_EQ(g_trace, "");
}

TEST_F(HookList, AHookMayRemoveAndDeleteHooksWhileDispatching) {
    // Heap-allocated so the first hook's action can delete it partway through a dispatch.
    auto* later = new NamedHook('x', 9);
    NamedHook* self = nullptr;
    NamedHook first('a', 0, [&](uint32_t) {
        list.Remove(self);
        list.Remove(later);
        delete later;  // the dispatch must never touch it again
    });
    self = &first;
    NamedHook last('z', 0);
    list.Add(&first);
    list.Add(later);
    list.Add(&last);
    EXPECT_EQ(list.Dispatch(1, 0x10, 0, 0), 0u);
    // x was removed before its turn, so it is skipped; the dispatch still reaches z after the
    // entries ahead of it change.
    EXPECT_EQ(g_trace, "az");
    // Only z remains, because first removed itself.
    EXPECT_EQ(list.Count(), 1u);
    g_trace.clear();
    list.Dispatch(1, 0x10, 0, 0);
    EXPECT_EQ(g_trace, "z");
}

TEST_F(HookList, AHookMayRunAModalLoopThatDispatchesAgain) {
    constexpr uint32_t kOpenDialog = 1, kInDialog = 2;
    NamedHook victim('v', 0);
    NamedHook added('n', 0);
    // The inner dispatch takes the victim out and adds a hook; the outer one,
    // resumed afterwards, must skip the victim and keep its order.
    NamedHook remover('r', 0, [&](uint32_t message) {
        if (message == kInDialog) {
            list.Remove(&victim);
            list.Add(&added);
        }
    });
    NamedHook modal('m', 0, [&](uint32_t message) {
        if (message == kOpenDialog) {
            for (int pass = 0; pass < 2; ++pass) list.Dispatch(1, kInDialog, 0, 0);
        }
    });
    list.Add(&modal);
    list.Add(&remover);
    list.Add(&victim);
    // Outer m opens two inner passes. Pass one runs m, then r, which removes v and appends n, so n
    // runs too. Pass two runs m, then r, which appends a second n, and both n run. The outer
    // dispatch then resumes after m: r, then two n, with no v.
    EXPECT_EQ(list.Dispatch(1, kOpenDialog, 0, 0), 0u);
    EXPECT_EQ(g_trace,
              "m"
              "mrn"
              "mrnn"
              "rnn");
    EXPECT_EQ(list.Count(), 4u);  // modal, remover, added twice
}

TEST_F(HookList, AnExceptionThroughAHookLeavesTheListWorking) {
    NamedHook thrower('t', 0, [](uint32_t message) {
        if (message == 99) throw 42;
    });
    NamedHook other('o', 0);
    list.Add(&thrower);
    list.Add(&other);
    // The int thrown by the hook passes out of Dispatch unchanged.
    EXPECT_THROW(list.Dispatch(1, 99, 0, 0), int);
    // No dispatch runs any more: a removal takes effect at once.
    list.Remove(&other);
    g_trace.clear();
    list.Dispatch(1, 1, 0, 0);
    EXPECT_EQ(g_trace, "t");
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(HookList, ThreadedAddAndRemoveWhileDispatching) {
    std::atomic<int> calls{0};
    class Counter : public IWinHook {
    public:
        explicit Counter(std::atomic<int>& n) : n_(n) {}
        uint32_t Hook(plat::WindowId, uint32_t, plat::WParam, plat::LParam) override {
            ++n_;
            return 0;
        }

    private:
        std::atomic<int>& n_;
    };
    Counter resident(calls);
    list.Add(&resident);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) {
            Counter* c = new Counter(calls);
            list.Add(c);
            list.Remove(c);
            delete c;
        }
    });
    for (int i = 0; i < 2000; ++i) list.Dispatch(1, 0x200, 0, 0);
    stop.store(true);
    other.join();
    // The resident counter adds one for each of the 2000 dispatches; short-lived counters may add
    // more, so the check is a lower bound.
    EXPECT_GE(calls.load(), 2000);
    // The other thread removes each counter it adds, so only the resident one is left.
    EXPECT_EQ(list.Count(), 1u);
}

}  // namespace

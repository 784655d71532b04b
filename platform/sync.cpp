#include "platform/sync.h"

#include "platform/file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <time.h>

namespace plat {
namespace {

// All events share one mutex and condition variable: a Set wakes every waiter,
// which lets one thread wait for any of several events without extra plumbing.
// Neither is ever destroyed: an exit() (a library's fatal error) runs the
// static destructors while other threads still wait on them, and destroying
// a condition variable that a thread waits on blocks for good.
std::mutex& EventMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::condition_variable& EventCond() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

std::mutex g_clockMutex;
std::function<uint32_t()> g_testClock;
std::atomic<bool> g_hasTestClock{false};

}  // namespace

Event::Event(bool manualReset, bool initialState)
    : manual_(manualReset), signalled_(initialState) {}
Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(EventMutex());
        signalled_ = true;
    }
    EventCond().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(EventMutex());
    signalled_ = false;
}

bool Event::TryConsume() {
    if (!signalled_) return false;
    if (!manual_) signalled_ = false;
    return true;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

uint32_t Event::WaitAny(Event* const* events, uint32_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(EventMutex());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (uint32_t i = 0; i < count; ++i) {
            if (events[i]->TryConsume()) return i;
        }
        if (timeoutMs == 0) return kWaitTimeout;
        if (timeoutMs == kInfinite) {
            EventCond().wait(lock);
        } else if (EventCond().wait_until(lock, deadline) == std::cv_status::timeout) {
            for (uint32_t i = 0; i < count; ++i) {
                if (events[i]->TryConsume()) return i;
            }
            return kWaitTimeout;
        }
    }
}

void Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

uint32_t TimeGetTime() {
    if (g_hasTestClock.load(std::memory_order_acquire)) {
        std::function<uint32_t()> clock;
        {
            std::lock_guard<std::mutex> lock(g_clockMutex);
            clock = g_testClock;
        }
        // Called outside the lock: a test clock may itself read the clock.
        if (clock) return clock();
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SetClockForTesting(std::function<uint32_t()> clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_testClock = std::move(clock);
    g_hasTestClock.store(static_cast<bool>(g_testClock), std::memory_order_release);
}

namespace {

LocalTime LocalTimeOf(time_t when) {
    struct tm t {};
    localtime_r(&when, &t);
    return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
            static_cast<uint16_t>(t.tm_mday),        static_cast<uint16_t>(t.tm_hour),
            static_cast<uint16_t>(t.tm_min),         static_cast<uint16_t>(t.tm_sec)};
}

}  // namespace

LocalTime GetLocalTime() {
    return LocalTimeOf(time(nullptr));
}

bool GetFileLocalTime(const std::string& utf8Path, LocalTime& out) {
    struct stat st {};
    if (::stat(NativePath(utf8Path).c_str(), &st) != 0) return false;
    out = LocalTimeOf(st.st_mtime);
    return true;
}

}  // namespace plat

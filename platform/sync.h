// Events, sleeping and the millisecond clock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitTimeout = 258;

// A Win32-style event: manual-reset events stay signalled until Reset;
// auto-reset events release one waiter and clear themselves.
class Event {
public:
    Event(bool manualReset, bool initialState);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when signalled within the time-out (milliseconds, kInfinite).
    bool Wait(uint32_t timeoutMs);

    // Waits for any of the events; returns the index of the first signalled
    // one (consuming it when auto-reset) or kWaitTimeout.
    static uint32_t WaitAny(Event* const* events, uint32_t count, uint32_t timeoutMs);

private:
    bool TryConsume();
    bool manual_;
    bool signalled_;
};

// Sleep(0) yields, Sleep(n) sleeps n milliseconds.
void Sleep(uint32_t ms);

// Milliseconds on a monotonic clock as 32 bits; wraps at 2^32 like timeGetTime.
uint32_t TimeGetTime();
// Replaces the clock (tests); an empty function restores the real one.
void SetClockForTesting(std::function<uint32_t()> clock);

// The local calendar time, as GetLocalTime gives it (the day of the week and
// the milliseconds are not kept).
struct LocalTime {
    uint16_t year, month, day, hour, minute, second;
};
LocalTime GetLocalTime();
// The local time a file was last written; false when it cannot be asked.
bool GetFileLocalTime(const std::string& utf8Path, LocalTime& out);

}  // namespace plat

/*
 * Measures start-up time in one function-local record shared by every call. StartupClockStart
 * resets it. The movie calls add up playing time between each start and stop.
 * StartupClockTitleOpened arms a report, and the next StartupClockFramePresented prints it once
 * and returns it.
 */
#include "core/startup_clock.h"

#include <cstdio>

namespace {

struct STARTUP_CLOCK {
    uint32_t start = 0;
    uint32_t movieStart = 0;
    uint32_t movieTime = 0;
    bool started = false;
    bool moviePlaying = false;
    bool titlePending = false;
    bool reported = false;
};

STARTUP_CLOCK& Clock() {
    static STARTUP_CLOCK clock;
    return clock;
}

}  // namespace

void StartupClockStart(uint32_t now) {
    Clock() = STARTUP_CLOCK{};
    Clock().start = now;
    Clock().started = true;
}

void StartupClockMovieStarted(uint32_t now) {
    STARTUP_CLOCK& c = Clock();
    // A second start while one is playing is ignored, so the earliest start time counts.
    if (c.moviePlaying) return;
    c.moviePlaying = true;
    c.movieStart = now;
}

void StartupClockMovieStopped(uint32_t now) {
    STARTUP_CLOCK& c = Clock();
    if (!c.moviePlaying) return;
    c.moviePlaying = false;
    c.movieTime += now - c.movieStart;
}

void StartupClockTitleOpened() {
    STARTUP_CLOCK& c = Clock();
    if (c.started && !c.reported) c.titlePending = true;
}

uint32_t StartupClockFramePresented(uint32_t now) {
    STARTUP_CLOCK& c = Clock();
    if (!c.titlePending) return 0;
    c.titlePending = false;
    c.reported = true;
    const uint32_t total = now - c.start;
    // Example: start 1000, frame at 1180, movieTime 100 gives total 180 and own 80; movie time
    // above the total gives 0 instead of wrapping.
    const uint32_t own = total > c.movieTime ? total - c.movieTime : 0;
    std::fprintf(stderr,
                 "start-up: the title's first frame shown after %u ms, %u ms of it without the "
                 "opening movie (goal under 150 ms)\n",
                 total, own);
    // Never returns 0 for the reporting call, so only that call gives a nonzero result.
    return own == 0 ? 1 : own;
}

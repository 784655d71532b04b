// The start-up clock: how long the program takes from its start to the first
// shown frame of its title, less the time an opening movie played before it
// (a movie's length is the game's choice, not work of the program). The
// program starts the clock, the movie library adds each movie's playing time,
// the title says that it opened, and the frame presenter prints the figure
// once the next frame has been shown. All calls come from the main thread.
#pragma once
#include <cstdint>

// Starts the clock at `now` (milliseconds of plat::TimeGetTime).
void StartupClockStart(uint32_t now);
// A movie started playing, or stopped (the time between counts as movie time).
void StartupClockMovieStarted(uint32_t now);
void StartupClockMovieStopped(uint32_t now);
// The title screen opened: the next shown frame is its first.
void StartupClockTitleOpened();
// A frame was shown at `now`: after the title opened, the first such call
// prints "start-up: the title's first frame shown after ..." to standard error
// and returns the time without the movies (0 for every other call).
uint32_t StartupClockFramePresented(uint32_t now);

#include "core/startup_clock.h"

#include <gtest/gtest.h>

// The figure is the time to the title's first shown frame less the movies'
// playing time; only that frame reports, once.
TEST(StartupClock, TheTitlesFirstFrameReportsOnceWithoutTheMovieTime) {
    StartupClockStart(1000);
    EXPECT_EQ(StartupClockFramePresented(1010), 0u);  // a frame before the title
    StartupClockMovieStarted(1020);
    StartupClockMovieStarted(1500);  // a second start while playing counts from the first
    StartupClockMovieStopped(6020);
    StartupClockMovieStopped(7000);  // nothing was playing
    StartupClockTitleOpened();
    EXPECT_EQ(StartupClockFramePresented(6100), 100u);
    StartupClockTitleOpened();  // the title again, after a play: not start-up any more
    EXPECT_EQ(StartupClockFramePresented(9000), 0u);
}

TEST(StartupClock, ARestartForgetsTheEarlierRunAndAReportIsNeverZero) {
    StartupClockStart(0);
    StartupClockMovieStarted(10);
    StartupClockStart(50);
    StartupClockTitleOpened();
    EXPECT_EQ(StartupClockFramePresented(50), 1u);  // never 0 for the report itself
}

#include "platform/FramePacer.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Ms = 1000000;

// A loop on a simulated clock: each frame takes ComposeNs, then waits as the
// pacer says and goes out (with the driver's own wait of DriverNs where it
// waits itself). Returns the number of pictures that went out in DurationNs.
int PicturesIn(TFramePacer& pacer, int64_t durationNs, int64_t composeNs, bool shown = true, int64_t driverNs = 0)
{
    int64_t now = 5 * Ms;
    int pictures = 0;
    while (true) {
        now += composeNs;
        now += pacer.Delay(now, shown);
        if (now > durationNs)
            return pictures;
        if (shown && pacer.DriverWaits()) {
            now += driverNs;
            pacer.Presented(now);
        }
        ++pictures;
    }
}

} // namespace

TEST(FramePacer, RefreshRateGivesTheInterval)
{
    EXPECT_EQ(TFramePacer().IntervalNs(), 1000000000 / 60);
    EXPECT_EQ(TFramePacer(-5).IntervalNs(), 1000000000 / 60);
    EXPECT_EQ(TFramePacer(75).IntervalNs(), 1000000000 / 75);
    TFramePacer pacer(144);
    pacer.SetRefreshRate(0);
    EXPECT_EQ(pacer.IntervalNs(), 1000000000 / 60);
}

TEST(FramePacer, WaitsOutTheRestOfTheIntervalOnAFixedSchedule)
{
    TFramePacer pacer(50); // 20 ms
    EXPECT_EQ(pacer.Delay(100 * Ms, true), 0);      // the first goes out at once
    EXPECT_EQ(pacer.Delay(103 * Ms, true), 17 * Ms); // its slot is 120
    EXPECT_EQ(pacer.Delay(141 * Ms, false), 0);     // late for 140: at once...
    EXPECT_EQ(pacer.Delay(150 * Ms, true), 10 * Ms); // ...and the next slot stays 160
    EXPECT_EQ(pacer.Delay(300 * Ms, true), 0);      // far behind: a new schedule
    EXPECT_EQ(pacer.Delay(301 * Ms, true), 19 * Ms);
}

// The frame rate is the display's, whatever a frame costs below the interval,
// and also when nothing changes; slower frames are not held back further.
TEST(FramePacer, LoopKeepsTheDisplaysRate)
{
    for (int64_t compose : {int64_t(0), 1 * Ms, 9 * Ms, 16 * Ms}) {
        TFramePacer pacer(60);
        EXPECT_NEAR(PicturesIn(pacer, 1000 * Ms, compose), 60, 1) << compose;
        TFramePacer idle(60);
        EXPECT_NEAR(PicturesIn(idle, 1000 * Ms, compose, false), 60, 1) << compose;
    }
    TFramePacer slow(60);
    EXPECT_NEAR(PicturesIn(slow, 1000 * Ms, 25 * Ms), 40, 1);
}

TEST(FramePacer, TrustsADriverThatWaitsAndCatchesOneThatDoesNot)
{
    // A driver that keeps its promise: the pacer adds no wait of its own.
    TFramePacer keeps(60);
    keeps.SetDriverWaits(true);
    EXPECT_NEAR(PicturesIn(keeps, 1000 * Ms, 3 * Ms, true, keeps.IntervalNs() - 3 * Ms), 60, 1);
    EXPECT_TRUE(keeps.DriverWaits());
    EXPECT_EQ(keeps.Delay(2000 * Ms, true), 0);

    // One that promises but does not wait (a virtual X server): after the
    // first pictures the pacer waits itself.
    TFramePacer breaks(60);
    breaks.SetDriverWaits(true);
    EXPECT_NEAR(PicturesIn(breaks, 1000 * Ms, 1 * Ms, true, 0), 60 + int(TFramePacer::DriverChecks), 2);
    EXPECT_FALSE(breaks.DriverWaits());

    // Nothing shown: the driver has nothing to wait on, the pacer waits.
    TFramePacer empty(60);
    empty.SetDriverWaits(true);
    EXPECT_NEAR(PicturesIn(empty, 1000 * Ms, 1 * Ms, false), 60, 1);
    EXPECT_TRUE(empty.DriverWaits());
}

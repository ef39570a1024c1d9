#include "host/window/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacer, DeltaIsTheRealTimeBetweenFramesAtMostATenthOfASecond) {
    host::FramePacer pacer;
    const struct {
        double now;
        double dt;
    } frames[] = {
        {100.0, 0.0},     // the first frame
        {100.016, 0.016}, //
        {100.05, 0.034},  //
        {103.0, 0.1},     // after a modal box: no jump
        {103.02, 0.02},   //
        {103.02, 0.0},    // the same instant
    };
    for (const auto& f : frames) {
        EXPECT_NEAR(pacer.frameDelta(f.now), f.dt, 1e-9) << f.now;
    }
}

TEST(FramePacer, FramesBeginOneIntervalApartAndALateLoopStartsAgainFromNow) {
    host::FramePacer pacer;
    const double interval = 0.25;
    EXPECT_DOUBLE_EQ(pacer.nextFrameStart(10.0, interval), 10.0);
    // On time: the next start is one interval after the previous one, whenever asked.
    EXPECT_DOUBLE_EQ(pacer.nextFrameStart(10.1, interval), 10.25);
    EXPECT_DOUBLE_EQ(pacer.nextFrameStart(10.3, interval), 10.5);
    // Late: no frames in a hurry to catch up.
    EXPECT_DOUBLE_EQ(pacer.nextFrameStart(12.0, interval), 12.0);
    EXPECT_DOUBLE_EQ(pacer.nextFrameStart(12.0, interval), 12.25);
}

} // namespace

// FrameClock: seconds from 32-bit millisecond readings, with an injected tick source so
// that no test waits, and the real source counting wall-clock time.

#include "app/FrameClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "support/ManualTicks.h"

namespace {

// The injected clock.
std::int32_t& now = ManualTicks::now;
std::int32_t& advancePerReading = ManualTicks::advancePerReading;

class FrameClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        now = 1000;
        advancePerReading = 0;
    }
    FrameClock clock{&ManualTicks::read};
};

TEST_F(FrameClockTest, QuarterSecondAfterStart) {
    clock.start();
    now += 250;
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.25);
}

TEST_F(FrameClockTest, BackToBackCallsGiveZero) {
    clock.start();
    now += 40;
    clock.elapsed();
    EXPECT_EQ(clock.elapsed(), 0.0);
}

TEST_F(FrameClockTest, LongPauseIsReturnedInFull) {
    clock.start();
    now += 7000;
    EXPECT_DOUBLE_EQ(clock.elapsed(), 7.0);
}

TEST_F(FrameClockTest, WithoutStartCountsFromProcessStart) {
    EXPECT_DOUBLE_EQ(clock.elapsed(), 1.0);
}

// Each reading advances the clock by 1 ms: the restamp is the second reading of the
// call, so the millisecond between the two counts in neither result.
TEST_F(FrameClockTest, RestampsWithTheSecondReading) {
    advancePerReading = 1;
    clock.start();                             // reads 1000
    now += 9;                                  // the next reading is 1010
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.010);  // 1010 - 1000; restamps with 1011
    now += 8;                                  // the next reading is 1020
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.009);  // 1020 - 1011
}

TEST_F(FrameClockTest, DifferenceWrapsAcrossTheThirtyTwoBitLimit) {
    now = std::numeric_limits<std::int32_t>::max() - 5;
    clock.start();
    now = std::numeric_limits<std::int32_t>::min() + 4;
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.010);
}

// The C library's clock() would stand still while the process sleeps.
TEST(FrameClockSource, CountsWallClockTimeWhileIdle) {
    const std::int32_t before = FrameClock::processMilliseconds();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(FrameClock::processMilliseconds() - before, 29);
}

TEST(FrameClockSource, DefaultClockReadsTheProcessClock) {
    FrameClock clock;
    clock.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = clock.elapsed();
    EXPECT_GE(seconds, 0.019);
    EXPECT_LT(seconds, 5.0);
}

}  // namespace

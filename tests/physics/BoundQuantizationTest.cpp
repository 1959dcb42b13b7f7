// The grid's roundings, each against its definition: a float not above (not below) a
// double, the one-byte code of a factor as the smallest whose value bounds it, and a
// direction in steps of 1 / 32767, at the edges of their ranges and on random values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "physics/BoundQuantization.h"

namespace {

TEST(BoundCode, IsTheSmallestCodeWhoseValueIsAtLeastTheFactor) {
    // Every code's own value, and the doubles next to it on each side.
    for (int c = 1; c < 256; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        const double v = BoundCode::value(code);
        EXPECT_EQ(BoundCode::of(v), code) << "code " << c << ", value " << v;
        EXPECT_EQ(BoundCode::of(std::nextafter(v, 0.0)), code) << "just below code " << c;
        if (c < 255) {
            EXPECT_EQ(BoundCode::of(std::nextafter(v, HUGE_VAL)), c + 1) << "just above code " << c;
        }
    }
    // Random factors over the whole range: the value bounds the factor, the code below
    // does not.
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<double> exponent(-17.0, std::log2(BoundCode::value(255)));
    for (int k = 0; k < 100000; ++k) {
        const double x = std::exp2(exponent(engine));
        const std::uint8_t code = BoundCode::of(x);
        ASSERT_GE(BoundCode::value(code), x);
        ASSERT_TRUE(code == 1 || BoundCode::value(static_cast<std::uint8_t>(code - 1)) < x) << x;
    }
    EXPECT_EQ(BoundCode::of(0.0), 0);
    EXPECT_EQ(BoundCode::of(-0.0), 0);
    EXPECT_EQ(BoundCode::of(-1.0), 0);
    EXPECT_EQ(BoundCode::of(std::nan("")), 0);
    EXPECT_EQ(BoundCode::of(1e-300), 1);  // below the first code's value
    EXPECT_EQ(BoundCode::value(128), 1.0);
    EXPECT_TRUE(BoundCode::fits(BoundCode::value(255)));
    EXPECT_FALSE(BoundCode::fits(std::nextafter(BoundCode::value(255), HUGE_VAL)));
    EXPECT_FALSE(BoundCode::fits(-1e-300));
}

TEST(FloatRounding, IsTheNearestFloatOnTheAskedSide) {
    const float largest = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937_64 engine(5);
    std::uniform_real_distribution<double> exponent(-160.0, 130.0);
    for (int k = 0; k < 100000; ++k) {
        const double x = (k % 2 == 0 ? 1.0 : -1.0) * std::exp2(exponent(engine));
        const float atMost = floatAtMost(x);
        const float atLeast = floatAtLeast(x);
        ASSERT_LE(static_cast<double>(atMost), x);
        ASSERT_GT(static_cast<double>(std::nextafter(atMost, inf)), x) << x;
        ASSERT_GE(static_cast<double>(atLeast), x);
        ASSERT_LT(static_cast<double>(std::nextafter(atLeast, -inf)), x) << x;
    }
    // Floats are themselves; the ends of the range.
    for (const float f : {0.0f, 1.0f, -2.5f, 1e-45f, -1e-45f, 3.0e7f}) {
        EXPECT_EQ(floatAtMost(f), f);
        EXPECT_EQ(floatAtLeast(f), f);
    }
    // At the far end of each side the rounding goes on to infinity, from the largest float
    // itself: still a bound.
    EXPECT_EQ(floatAtMost(largest), largest);
    EXPECT_EQ(floatAtLeast(-largest), -largest);
    EXPECT_EQ(floatAtMost(-largest), -inf);
    EXPECT_EQ(floatAtLeast(largest), inf);
    EXPECT_EQ(floatAtMost(1e300), largest);
    EXPECT_EQ(floatAtMost(-1e300), -inf);
    EXPECT_EQ(floatAtLeast(-1e300), -largest);
    EXPECT_EQ(floatAtLeast(1e300), inf);
    EXPECT_TRUE(std::isnan(floatAtMost(std::nan(""))));
    EXPECT_TRUE(std::isnan(floatAtLeast(std::nan(""))));
}

TEST(DirectionSteps, AreTheNearestStepClampedAndZeroWhereNotFinite) {
    // Half a step: the most that rounding to the nearest step may move a component.
    constexpr double halfStep = 0.5 / directionSteps;
    std::mt19937_64 engine(7);
    std::normal_distribution<double> component;
    for (int k = 0; k < 10000; ++k) {
        double u[3] = {component(engine), component(engine), component(engine)};
        const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u) {
            c /= length;
        }
        std::int16_t steps[3];
        quantizeDirection(u, steps);
        for (int a = 0; a < 3; ++a) {
            ASSERT_LE(std::fabs(steps[a] / directionSteps - u[a]), halfStep * (1.0 + 1e-12));
        }
    }
    const double inf = HUGE_VAL;
    const struct {
        double u[3];
        std::int16_t steps[3];
    } edges[] = {
        {{1.0, -1.0, 0.0}, {32767, -32767, 0}},
        {{1.5, -7.0, -0.0}, {32767, -32767, 0}},  // clamped
        {{std::nan(""), inf, -inf}, {0, 32767, -32767}},
        {{0.5 / 32767, -1.5 / 32767, 2.4999 / 32767}, {1, -2, 2}},
    };
    for (const auto& e : edges) {
        std::int16_t steps[3];
        quantizeDirection(e.u, steps);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(steps[a], e.steps[a]) << e.u[0] << " " << e.u[1] << " " << e.u[2];
        }
    }
}

}  // namespace

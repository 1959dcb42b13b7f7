// The ball's default state, the engine's constants and the seeding of the generator.

#include "physics/Ball.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app/FrameClock.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"

namespace {

TEST(Ball, StartsTenUpThrownUpwards) {
    const Ball ball;
    EXPECT_EQ(ball.getPosition(), Vector3(10, 10, 2));
    EXPECT_EQ(ball.getVelocity(), Vector3(0, 5, 0));
    EXPECT_EQ(ball.getRadius(), 0.1f);
}

TEST(Ball, GettersReturnCopies) {
    Ball ball;
    Vector3 position = ball.getPosition();
    Vector3 velocity = ball.getVelocity();
    position.x = 99.0f;
    velocity.y = 99.0f;
    EXPECT_EQ(ball.getPosition(), Vector3(10, 10, 2));
    EXPECT_EQ(ball.getVelocity(), Vector3(0, 5, 0));
}

TEST(PhysicsEngine, HoldsGravityRestSpeedAndTolerance) {
    const PhysicsEngine engine;
    EXPECT_EQ(engine.getGravity(), Vector3(0.0f, -9.8f, 0.0f));
    EXPECT_EQ(engine.getRestSpeed(), 0.5f);
    EXPECT_EQ(engine.getTolerance(), 1e-5f);
}

// The construction seeds the generator with the process clock's reading in milliseconds,
// which lies between the readings before and after it: the draws that follow are those
// of one of those seeds, not those of the seed set before.
TEST(PhysicsEngine, SeedsTheGeneratorFromTheClockAtConstruction) {
    std::srand(0xFFFFFFFFu);  // a reading the 32-bit clock gives only after weeks
    const std::int32_t before = FrameClock::processMilliseconds();
    const PhysicsEngine engine;
    const std::int32_t after = FrameClock::processMilliseconds();
    const int first = std::rand();
    const int second = std::rand();
    bool fromTheClock = false;
    for (std::int32_t t = before; t <= after && !fromTheClock; ++t) {
        std::srand(static_cast<unsigned>(t));
        fromTheClock = std::rand() == first && std::rand() == second;
    }
    EXPECT_TRUE(fromTheClock) << "no seed from " << before << " to " << after << " ms";
}

}  // namespace

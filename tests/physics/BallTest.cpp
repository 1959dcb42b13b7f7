// The ball's default state and the engine's constants.

#include "physics/Ball.h"

#include <gtest/gtest.h>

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

}  // namespace

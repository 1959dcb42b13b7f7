// The ball's default state, the engine's constants and the seeding of the generator.

#include "physics/Ball.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/FrameClock.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "world/Patch.h"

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

// The drop point of a ball that the engine drops anew at once (a time step whose free
// flight leaves the floats), on no terrain.
Vector3 nextDrop(PhysicsEngine& engine) {
    Ball ball;
    const std::vector<Patch> noTerrain;
    engine.step(ball, noTerrain, 1e30);
    return ball.getPosition();
}

// The drop point that the C library's generator gives after srand(seed) and `draws` draws:
// z from the first draw after them, x from the second.
Vector3 libraryDrop(unsigned seed, int draws) {
    std::srand(seed);
    for (int i = 0; i < draws; ++i) {
        std::rand();
    }
    const int z = std::rand() % 41 - 20;
    const int x = std::rand() % 41 - 20;
    return Vector3(static_cast<float>(x), 10.0f, static_cast<float>(z));
}

// The construction seeds the engine's generator with the process clock's reading in
// milliseconds, which lies between the readings before and after it: its first drops are
// those of the C library's generator seeded with one of those readings.
TEST(PhysicsEngine, SeedsItsDropsFromTheClockAtConstruction) {
    const std::int32_t before = FrameClock::processMilliseconds();
    PhysicsEngine engine;
    const std::int32_t after = FrameClock::processMilliseconds();
    const Vector3 first = nextDrop(engine);
    const Vector3 second = nextDrop(engine);
    bool fromTheClock = false;
    for (std::int32_t t = before; t <= after && !fromTheClock; ++t) {
        const unsigned seed = static_cast<unsigned>(t);
        fromTheClock = libraryDrop(seed, 0) == first && libraryDrop(seed, 2) == second;
    }
    EXPECT_TRUE(fromTheClock) << "no seed from " << before << " to " << after << " ms";
}

// Each engine draws from a generator of its own: making another engine, seeding it,
// drawing from it or from the C library changes nothing of the first one's drops.
TEST(PhysicsEngine, DrawsItsDropsFromAGeneratorOfItsOwn) {
    for (const unsigned seed : {0u, 1u, 7u, 2026u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        PhysicsEngine engine(seed);
        for (int drop = 0; drop < 50; ++drop) {
            PhysicsEngine other;
            other.seedDrops(seed + 1);
            nextDrop(other);
            std::srand(seed + 2);
            std::rand();
            ASSERT_EQ(nextDrop(engine), libraryDrop(seed, 2 * drop)) << "drop " << drop;
        }
    }
}

}  // namespace

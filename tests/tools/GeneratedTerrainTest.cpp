// The generator's terrains as the physics sees them: on every shape and at grid spacings
// other than the default's round 0.9 (level ground at 44/49 once lost three quarters of
// its triangles), every triangle takes part in the contact tests, and a ball dropped on
// level terraces bounces, comes to rest and is dropped anew, never below the surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

// Grids whose spacing is not round: 44/49 by 44/50, 42.6/61 by 42.6/43, 35.54/40.
const char* const grids[] = {
    "",
    "--columns 49 --rows 50 --half-width 22",
    "--columns 61 --rows 43 --half-width 21.3",
    "--columns 40 --rows 40 --half-width 17.77",
};

const char* const shapes[] = {"rolling", "flat", "tilted", "valley", "spikes", "terraces"};

}  // namespace

TEST(GeneratedTerrain, EveryShapeAtEverySpacingKeepsEveryTriangleInTheContactTests) {
    for (const char* shape : shapes) {
        for (const char* grid : grids) {
            const std::string arguments = std::string("--shape ") + shape + " " + grid;
            SCOPED_TRACE(arguments);
            const Terrain terrain(generatedRecords(arguments));
            EXPECT_EQ(terrain.leftOutCount(), 0u) << terrain.leftOutSummary();
        }
    }
    EXPECT_EQ(Terrain(generatedRecords("--shape single")).leftOutCount(), 0u);
}

// The terraces at 44/49: the lowest flat is at height 0 and the respawn drops the ball
// from above the terrain, so a centre below the radius has gone through the ground.
// (At 1/30 s and longer a ball may end in a hop of constant height instead of coming to
// rest: the bounce mirrors the mean velocity of the whole step, which gravity has
// lengthened. That is the step's own behaviour on any level ground.)
TEST(GeneratedTerrain, BallOnLevelTerracesAt44Over49BouncesRestsAndIsDroppedAnew) {
    const Terrain terrain(
        generatedRecords("--shape terraces --columns 49 --rows 50 --half-width 22"));
    for (const double stepsPerSecond : {60.0, 240.0}) {
        SCOPED_TRACE(::testing::Message() << "dt 1/" << stepsPerSecond);
        PhysicsEngine engine;
        engine.searchWith(terrain.triangleIndex());
        engine.seedDrops(1);
        Ball ball;
        float lowest = ball.getPosition().y;
        for (int step = 0; step < 20000; ++step) {
            engine.step(ball, terrain.getPatches(), 1.0 / stepsPerSecond);
            lowest = std::min(lowest, ball.getPosition().y);
        }
        EXPECT_GE(lowest, ball.getRadius() - 1e-3f) << "the ball went below the lowest flat";
        EXPECT_GT(engine.getStats().bounces, 10u);
        EXPECT_GT(engine.getStats().respawns, 0u) << "never came to rest";
    }
}

// Inputs that the command menu's fuzz target found to break it, each kept as a case once
// mended: the menu's answer and the world it leaves.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/CommandMenu.h"
#include "geometry/Triangle.h"
#include "physics/PhysicsEngine.h"
#include "support/MenuFixture.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/World.h"

namespace {

// The fuzz target's world: a flat square of two triangles.
class CommandMenuFuzzCases : public MenuFixture {
  protected:
    void SetUp() override { load("0 0 0 1 0 0 0 0 1\n1 0 1 0 0 1 1 0 0\n", "square"); }
};

// A sliver 10000 long and 2 wide was once refused, its frames being out of reach of the
// float arc cosines. It is a triangle: the menu takes it, and a ball dropped onto its
// middle, where it is 4e-4 wide, lands on it at the contact height.
TEST_F(CommandMenuFuzzCases, SliverIsTakenAndStopsTheBall) {
    for (const char* input : {"triangle 2 10000 2\nexit\n", "triangle 2 111110 2\nexit\n"}) {
        SCOPED_TRACE(input);
        run(input);
        ASSERT_EQ(worldConsole.str(), "Triangle Reset!\n");
        ASSERT_EQ(world->getPatches().size(), 1u);
        const Triangle& sliver = *world->getPatches()[0].getTriangle(0);
        EXPECT_FALSE(sliver.isDegenerate());
        EXPECT_EQ(sliver.getDefect(), TriangleDefect::none);

        // Halfway along, the sliver spans z from 1 - 2 / far to 1 (far = 10000 or 111110).
        const float far = static_cast<float>(sliver.getVertex(1)->x);
        const float x = far / 2.0f;
        const float z = 1.0f - 1.0f / far;
        PhysicsEngine engine;
        Vector3 normal;
        const float t = engine.earliestContact(Vector3(x, 1.0f, z), Vector3(x, -1.0f, z), 0.1f,
                                               world->getPatches(), normal);
        // The centre reaches the contact height 0.1 at t = 0.45.
        EXPECT_NEAR(t, 0.45f, 1e-3f);
        EXPECT_GT(normal.y, 0.999f) << normal;
        worldConsole.str("");
    }
}

// A long but proper triangle is still taken.
TEST_F(CommandMenuFuzzCases, LongTriangleWithFramesIsTaken) {
    run("triangle 2 1000 2\nexit\n");
    ASSERT_EQ(world->getPatches().size(), 1u);
    ASSERT_EQ(world->getPatches()[0].triangleCount(), 1);
    EXPECT_FALSE(world->getPatches()[0].getTriangle(0)->isDegenerate());
    EXPECT_EQ(worldConsole.str(), "Triangle Reset!\n");
}

}  // namespace

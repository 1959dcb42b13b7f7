// Inputs that the command menu's fuzz target found to break it, each kept as a case once
// mended: the menu's answer and the world it leaves.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/CommandMenu.h"
#include "geometry/Triangle.h"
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

// A sliver 10000 long and 2 wide has a normal, but no frames in single precision: the
// physics would leave it out of every contact and the ball would fall through it. The
// menu refuses it like a triangle of collinear points.
TEST_F(CommandMenuFuzzCases, SliverTooThinForItsFramesIsRefused) {
    for (const char* input : {"triangle 2 10000 2\nexit\n", "triangle 2 111110 2\nexit\n"}) {
        SCOPED_TRACE(input);
        const std::string said = run(input);
        EXPECT_NE(said.find("These values make no triangle"), std::string::npos) << said;
        EXPECT_EQ(said.find("New vertices..."), std::string::npos) << said;
        EXPECT_EQ(worldConsole.str(), "");
        EXPECT_EQ(world->getPatches().size(), 1u);
        EXPECT_EQ(world->triangleCount(), 2u);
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

// The frame cycle on a small world with a graphics context: the frame-rate line, the
// frame count, the time step from the world's clock, the camera turned to the ball after
// the step, the camera transform left for the patches, and the patches drawn after the
// ball.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/FrameClock.h"
#include "physics/Ball.h"
#include "support/GlContext.h"
#include "support/ManualTicks.h"
#include "world/World.h"

namespace {

// The printed rate has six significant digits.
constexpr double printedRateRelative = 1e-5;

// A world of two patches: 350 triangles far below the ball and one more, a strip from
// x = 0 to 352 and z = 0 to 4 under the ball's start (10, 10, 2), so that the ball flies
// freely over it (a ball beside the terrain and not moving toward it would be dropped anew).
std::unique_ptr<World> worldBelowTheBall(std::ostringstream& console) {
    ensureGlContext();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::ostringstream mesh;
    for (int n = 0; n < 351; ++n) {
        mesh << n << " -5 0 " << n + 1 << " -5 0 " << n << " -5 4\n";
    }
    std::istringstream in(mesh.str());
    auto world = std::make_unique<World>(in, "mesh", console, RecordCount::atLeastOne);
    console.str("");
    return world;
}

// Fitted to its terrain, the world takes the fit's depth range and camera start, and every
// frame brings the camera within sight of the ball: a camera put 1000 units away by the
// console is at most 16 units from the ball after the next frame.
TEST(WorldFrame, AFittedViewKeepsTheCameraNearTheBall) {
    std::ostringstream console;
    const std::unique_ptr<World> owned = worldBelowTheBall(console);
    World& world = *owned;
    world.fitViewToTerrain();
    EXPECT_TRUE(world.keepsCameraNearBall());
    EXPECT_GT(world.getFarPlane(), 100.0);
    EXPECT_LT(world.getNearPlane(), 1.0);
    const Vector3 ball = world.getBall().getPosition();
    const double startDistance = (world.getCameraPosition() - ball).length();
    EXPECT_LE(startDistance, 16.0 + 1e-5);
    EXPECT_GE(startDistance, 2.0 - 1e-5);
    world.startClock();
    world.setCamera(Vector3(1000, 10, 0), Vector3(0, 0, 0));
    world.runFrame();
    const Vector3 camera = world.getCameraPosition();
    const double d = (camera - world.getBall().getPosition()).length();
    EXPECT_LE(d, 16.0 + 1e-4);
    EXPECT_GE(d, 2.0 - 1e-4);
    EXPECT_GT(camera.x, world.getBall().getPosition().x) << "on the bearing it had";
}

TEST(WorldFrame, PrintsTheRateCountsTheFrameAndFollowsTheBall) {
    std::ostringstream console;
    const std::unique_ptr<World> owned = worldBelowTheBall(console);
    World& world = *owned;
    world.startClock();

    world.runFrame();
    EXPECT_EQ(console.str(), "0\n") << "the first frame's rate counts no frame yet";
    EXPECT_EQ(world.getFrameCount(), 1);
    const Vector3 afterFirst = world.getBall().getPosition();
    EXPECT_EQ(world.getCameraTarget(), afterFirst);

    // The second frame's rate is 1 / (t * 0.001) for the process clock's reading t in
    // milliseconds, which lies between the readings before and after the frame.
    world.setCamera(Vector3(3, 4, 5), Vector3(100, 100, 100));
    const std::int32_t before = FrameClock::processMilliseconds();
    world.runFrame();
    const std::int32_t after = FrameClock::processMilliseconds();
    EXPECT_EQ(world.getFrameCount(), 2);
    EXPECT_EQ(world.getCameraPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(world.getCameraTarget(), world.getBall().getPosition())
        << "the target set at the console is replaced by the ball's position";

    EXPECT_FALSE(world.keepsCameraNearBall()) << "a world keeps the default view unless fitted";
    EXPECT_EQ(world.getNearPlane(), 1.0);
    EXPECT_EQ(world.getFarPlane(), 100.0);

    // The second line: one number, the mean rate, in the stream's default format.
    std::istringstream lines(console.str());
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "0");
    std::istringstream number(second);
    float rate = -1.0f;
    number >> rate;
    EXPECT_TRUE(number.eof()) << "nothing but the number: " << second;
    const double lowest = 1.0 / (after * 0.001) * (1.0 - printedRateRelative);
    const double highest =
        before > 0 ? 1.0 / (before * 0.001) * (1.0 + printedRateRelative) : HUGE_VAL;
    EXPECT_GE(rate, lowest) << "frames per second, read at " << before << " to " << after << " ms";
    EXPECT_LE(rate, highest) << "frames per second, read at " << before << " to " << after << " ms";
    EXPECT_FALSE(std::getline(lines, rest));

    // The camera transform stays on the matrix after the patches.
    GLfloat current[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, current);
    const Vector3 target = world.getCameraTarget();
    glLoadIdentity();
    gluLookAt(3, 4, 5, target.x, target.y, target.z, 0, 1, 0);
    GLfloat expected[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(current[i], expected[i]) << "element " << i;
    }

    // The last material set is the last patch's (colour index 34), not the white ball's.
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 34.0f / 256.0f);
    EXPECT_FLOAT_EQ(diffuse[1], 102.0f / 256.0f);
    EXPECT_FLOAT_EQ(diffuse[2], 68.0f / 256.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each frame steps the ball by the seconds that the world's clock measured since the last
// reading: a quarter of a second, then a tenth, of free flight from the ball's start
// (10, 10, 2) at (0, 5, 0).
TEST(WorldFrame, StepsTheBallByTheTimeTheClockMeasured) {
    std::ostringstream console;
    const std::unique_ptr<World> world = worldBelowTheBall(console);
    world->getFrameClock() = FrameClock(&ManualTicks::read);
    ManualTicks::advancePerReading = 0;
    ManualTicks::now = 5000;
    world->startClock();

    ManualTicks::now = 5250;
    world->runFrame();
    EXPECT_FLOAT_EQ(world->getBall().getVelocity().y, 5.0f - 9.8f * 0.25f);
    EXPECT_FLOAT_EQ(world->getBall().getPosition().y, 10.0f + 5.0f * 0.25f - 4.9f * 0.0625f);

    ManualTicks::now = 5350;
    world->runFrame();
    EXPECT_FLOAT_EQ(world->getBall().getVelocity().y, 5.0f - 9.8f * 0.35f);
    EXPECT_FLOAT_EQ(world->getBall().getPosition().y, 10.0f + 5.0f * 0.35f - 4.9f * 0.1225f);
}

}  // namespace

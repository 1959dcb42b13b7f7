// The frame cycle on a small world with a graphics context: the frame-rate line, the
// frame count, the camera turned to the ball after the step, the camera transform left
// for the patches, and the patches drawn after the ball.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <sstream>
#include <string>

#include "physics/Ball.h"
#include "support/GlContext.h"
#include "world/World.h"

namespace {

TEST(WorldFrame, PrintsTheRateCountsTheFrameAndFollowsTheBall) {
    ensureGlContext();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Two patches: 350 triangles far below the ball and one more.
    std::ostringstream mesh;
    for (int n = 0; n < 351; ++n) {
        mesh << n << " -5 0 " << n + 1 << " -5 0 " << n << " -5 1\n";
    }
    std::istringstream in(mesh.str());
    std::ostringstream console;
    World world(in, "mesh", console, RecordCount::atLeastOne);
    console.str("");
    world.startClock();

    world.runFrame();
    EXPECT_EQ(console.str(), "0\n") << "the first frame's rate counts no frame yet";
    EXPECT_EQ(world.getFrameCount(), 1);
    const Vector3 afterFirst = world.getBall().getPosition();
    EXPECT_EQ(world.getCameraTarget(), afterFirst);

    world.setCamera(Vector3(3, 4, 5), Vector3(100, 100, 100));
    world.runFrame();
    EXPECT_EQ(world.getFrameCount(), 2);
    EXPECT_EQ(world.getCameraPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(world.getCameraTarget(), world.getBall().getPosition())
        << "the target set at the console is replaced by the ball's position";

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
    EXPECT_GT(rate, 0.0f);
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

}  // namespace

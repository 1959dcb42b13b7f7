// The face test measures the ball's height above the plane and its approach in world
// coordinates, not with frame 0's y. The fixture is a triangle of a wide rolling terrain
// whose edge V0-V2 runs within 2e-4 of the -x axis: the arc cosine of frame 0's first
// rotation is then resolved to only about 3e-4 rad, and frame 0 carries V2 to a height of
// 1.3e-3 instead of 0. Measured with that frame, a ball came to rest 1e-3 deep in the face,
// and a ball touching the face and sliding slightly into it seemed to move away from it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

constexpr float radius = 0.1f;

// Rounding of the times: the heights are formed from coordinates near 100.
constexpr float timeTolerance = 2e-3f;

// The triangle: V0 (-48, 30.16879, 112.8), V1 (-48, 28.778068, 108), V2 (-52.8, 30.167794,
// 112.8), its normal about (-0.0002, 0.9605, -0.2783).
Triangle& tiltedFrameTriangle(TriangleSet& set) {
    return set.add({-48.0f, 30.16879f, 112.8f}, {-48.0f, 28.778068f, 108.0f},
                   {-52.8f, 30.167794f, 112.8f});
}

// Height of a point above the triangle's plane, in double precision.
double heightAbove(const Triangle& triangle, Vector3 p) {
    const Vector3 v0 = *triangle.getVertex(0);
    const Vector3 n = triangle.getNormal();
    return (static_cast<double>(p.x) - v0.x) * n.x + (static_cast<double>(p.y) - v0.y) * n.y +
           (static_cast<double>(p.z) - v0.z) * n.z;
}

struct HeightCase {
    const char* name;
    Vector3 p0, p1;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const HeightCase& c) {
    return out << c.name;
}

class FaceHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(FaceHeightTest, FollowsThePlaneNotFrameZero) {
    const HeightCase& c = GetParam();
    TriangleSet set;
    const Triangle& triangle = tiltedFrameTriangle(set);
    PhysicsEngine engine;
    EXPECT_NEAR(engine.faceTest(c.p0, c.p1, radius, triangle, triangle.getNormal()), c.expected,
                timeTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceHeightTest,
    ::testing::Values(
        // Near V2, 0.1005 above the plane, moving 0.002 straight against the normal:
        // the plane is reached at a quarter of the step. Frame 0 puts the start 0.1015
        // up and gave 0.76, 1e-3 deep in the face.
        HeightCase{"ApproachMeetsThePlane",
                   {-51.8400192f, 30.125452f, 112.29203f},
                   {-51.8400192f, 30.1235313f, 112.292587f},
                   0.25f},
        // Near V2, 0.0993 above the plane (inside the radius), sliding 0.02 along the face
        // and 9e-7 into it; in frame 0 the same path rises by 8e-6. The ball touches the
        // face and moves into it: contact now. Frame 0 gave no contact.
        HeightCase{"TouchingAndSlidingIntoTheFaceIsContactNow",
                   {-51.8400192f, 30.1242981f, 112.292366f},
                   {-51.8600197f, 30.1243439f, 112.292542f},
                   0.0f},
        // The same start, sliding away from the face: no contact.
        HeightCase{"TouchingAndSlidingAwayIsNoContact",
                   {-51.8600197f, 30.1243439f, 112.292542f},
                   {-51.8400192f, 30.1242981f, 112.292366f},
                   1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The step of the reproduction: a ball bouncing down the face towards V2 at 1/60 s. Frame
// 0 let it end 0.0990 above the plane, 1e-3 deep; it must bounce at the radius.
TEST(FaceHeightStepTest, BallBouncesAtTheRadiusAboveThePlane) {
    TriangleSet set;
    Triangle& triangle = tiltedFrameTriangle(set);
    std::vector<Patch> patches{Patch(0)};
    patches[0].addTriangle(&triangle);
    PhysicsEngine engine;
    Ball ball;
    ball.position = Vector3(-52.0019341f, 30.1833916f, 112.485909f);
    ball.velocity = Vector3(-0.1068739f, -0.59013474f, -1.59893894f);

    engine.step(ball, patches, 1.0 / 60);

    EXPECT_GE(heightAbove(triangle, ball.getPosition()), radius - engine.getTolerance())
        << "ball at " << ball.getPosition();
    // It has bounced: it moves away from the face.
    EXPECT_GT(ball.getVelocity().dot(triangle.getNormal()), 0.0f);
}

}  // namespace

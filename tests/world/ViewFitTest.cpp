// The view fitted to a terrain from its patch boxes: a far plane that holds the whole
// terrain from wherever the leash can take the camera, a near plane in front of the ball
// with a bounded depth ratio where the terrain allows, a camera start above the ground in
// sight of the ball; and the leash itself. Checked against distances between points of
// the boxes, computed here in double from the geometry, not from the fit's own formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "world/ViewFit.h"

namespace {

using Box = std::array<Vector3, 2>;

// The ball's radius, world units (physics/Ball.h).
constexpr double ballRadius = 0.1;
// Where the program's ball starts and where it is dropped anew (physics/Ball.h,
// physics/PhysicsConstants.h).
const Vector3 ballStart(10.0f, 10.0f, 2.0f);
constexpr double dropHalfWidth = 20.0;
constexpr double dropHeight = 10.0;
// Positions come back as floats: at coordinate x they are rounded by up to half a float
// step, 6e-8 |x|; a distance between two of them by twice that, plus the rounding of
// lengths near 1 (1e-6 covers a few float steps there).
constexpr double floatAbs = 1e-5;
constexpr double floatRel = 2e-7;
// Degrees of elevation lost to the rounding of a sine and a square root in float near 1.
constexpr double elevationDegreesTolerance = 1e-4;

double distance(const Vector3& a, double x, double y, double z) {
    const double dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
double distance(const Vector3& a, const Vector3& b) {
    return distance(a, b.x, b.y, b.z);
}
double magnitude(const Vector3& a) {
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
}
double elevationDegrees(const Vector3& camera, const Vector3& ball) {
    const double dx = static_cast<double>(camera.x) - ball.x;
    const double dz = static_cast<double>(camera.z) - ball.z;
    return std::atan2(static_cast<double>(camera.y) - ball.y, std::sqrt(dx * dx + dz * dz)) *
           180.0 / M_PI;
}

// The eight corners of a box.
std::vector<Vector3> corners(const Box& box) {
    std::vector<Vector3> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back((i & 1) ? box[1].x : box[0].x, (i & 2) ? box[1].y : box[0].y,
                            (i & 4) ? box[1].z : box[0].z);
    }
    return points;
}

// A grid terrain's patch boxes: nx x nz tiles over [x0, x0 + width] x [z0, z0 + depth],
// tile (i, j) from low to low + rise * (i + j) / (nx + nz) high.
std::vector<Box> tiles(float x0, float z0, float width, float depth, int nx, int nz, float low,
                       float rise) {
    std::vector<Box> boxes;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            const float top = low + rise * static_cast<float>(i + j) / static_cast<float>(nx + nz);
            boxes.push_back({Vector3(x0 + width * i / nx, low, z0 + depth * j / nz),
                             Vector3(x0 + width * (i + 1) / nx, top, z0 + depth * (j + 1) / nz)});
        }
    }
    return boxes;
}

struct FitCase {
    std::string name;
    std::vector<Box> boxes;
    // Whether the far plane lies within depthRatio of the largest near plane, so that the
    // near plane can follow it; beyond, the near plane stays at maximumNearPlane.
    bool ratioBounded;
};

std::vector<FitCase> fitCases() {
    return {
        {"tiny, a hundredth of a unit at the origin",
         {{Vector3(-0.005f, 0.0f, -0.005f), Vector3(0.005f, 0.001f, 0.005f)}},
         true},
        {"the default terrain's size, 45 units", tiles(-22.5f, -22.5f, 45, 45, 2, 7, -0.3f, 1.0f),
         true},
        {"level, 2 km centred", tiles(-1000, -1000, 2000, 2000, 8, 28, 0.0f, 0.0f), true},
        {"rolling, 2 km centred, up to 300 high at the border",
         tiles(-1000, -1000, 2000, 2000, 8, 28, -6.0f, 300.0f), true},
        {"2 km moved off the drop square's middle but covering it",
         tiles(-800, -1300, 2000, 2000, 8, 28, -250.0f, 500.0f), true},
        {"100 km centred", tiles(-50000, -50000, 100000, 100000, 10, 10, -500.0f, 3000.0f), false},
        {"2 km a million units away, not under the drop square",
         tiles(1.0e6f, -2.0e6f, 2000, 2000, 4, 4, 100.0f, 50.0f), false},
        {"one edge along x, one box of no height", {{Vector3(-30, 0, 5), Vector3(30, 0, 5)}}, true},
    };
}

class ViewFitFromBoxes : public testing::TestWithParam<FitCase> {};

// From the camera's start, and from every place within farthestBall of the terrain, every
// corner of every box lies nearer than the far plane: the farthest point of a box from any
// point is one of its corners.
TEST_P(ViewFitFromBoxes, TheFarPlaneHoldsTheTerrainFromTheStartAndAroundTheTerrain) {
    const FitCase& c = GetParam();
    const ViewFit fit = ViewFit::fromBoxes(c.boxes, ballStart, dropHalfWidth, dropHeight);
    Box whole = c.boxes.front();
    for (const Box& box : c.boxes) {
        for (int i = 0; i < 3; ++i) {
            whole[0][i] = std::min(whole[0][i], box[0][i]);
            whole[1][i] = std::max(whole[1][i], box[1][i]);
        }
    }
    std::vector<Vector3> eyes = {fit.cameraStart};
    for (const Vector3& corner : corners(whole)) {
        for (int i = 0; i < 8; ++i) {
            // farthestBall out from each corner along each diagonal.
            const double step = ViewFit::farthestBall / std::sqrt(3.0);
            eyes.emplace_back(static_cast<float>(corner.x + ((i & 1) ? step : -step)),
                              static_cast<float>(corner.y + ((i & 2) ? step : -step)),
                              static_cast<float>(corner.z + ((i & 4) ? step : -step)));
        }
    }
    double farthest = 0.0;
    for (const Vector3& eye : eyes) {
        for (const Box& box : c.boxes) {
            for (const Vector3& corner : corners(box)) {
                farthest = std::max(farthest, distance(eye, corner));
            }
        }
    }
    EXPECT_GT(fit.farPlane, farthest * (1.0 + floatRel) + floatAbs);
    // ... and is not wasted on space that nothing fills: no farther out than twice the
    // farthest corner of the terrain or of the drop square seen from the start, plus the
    // leash's length twice over each way.
    for (double x : {-dropHalfWidth, dropHalfWidth}) {
        for (double z : {-dropHalfWidth, dropHalfWidth}) {
            farthest = std::max(farthest, distance(fit.cameraStart, x, dropHeight, z));
        }
    }
    EXPECT_LT(fit.farPlane, 2.0 * farthest + 4.0 * ViewFit::farthestBall);
}

// The near plane never cuts the ball, which the leash keeps closestBall away; the depth
// ratio stays within depthRatio wherever the terrain allows it.
TEST_P(ViewFitFromBoxes, TheNearPlaneIsInFrontOfTheBallWithABoundedRatio) {
    const FitCase& c = GetParam();
    const ViewFit fit = ViewFit::fromBoxes(c.boxes, ballStart, dropHalfWidth, dropHeight);
    EXPECT_GT(fit.nearPlane, 0.0);
    EXPECT_LT(fit.nearPlane, ViewFit::closestBall - ballRadius);
    EXPECT_LE(fit.nearPlane, 1.0) << "no nearer the ball than the default view's near plane";
    const double ratio = fit.farPlane / fit.nearPlane;
    if (c.ratioBounded) {
        EXPECT_LE(ratio, ViewFit::depthRatio * (1.0 + 1e-12));
    } else {
        EXPECT_EQ(fit.nearPlane, 1.0) << "the near plane no farther out than the ball allows";
    }
}

// The camera starts in sight of the ball (from closestBall to farthestBall, so that the
// ball spans 6 pixels or more), looking down at it, on the drop square's -z side, and
// above every box under it that is no higher than the ball (a higher box may be a patch
// that rises far from the camera: the leash keeps the ball in sight first).
TEST_P(ViewFitFromBoxes, TheCameraStartsAboveTheGroundInSightOfTheBall) {
    const FitCase& c = GetParam();
    const ViewFit fit = ViewFit::fromBoxes(c.boxes, ballStart, dropHalfWidth, dropHeight);
    const Vector3 eye = fit.cameraStart;
    const double d = distance(eye, ballStart);
    EXPECT_GE(d, ViewFit::closestBall - floatAbs);
    EXPECT_LE(d, ViewFit::farthestBall + floatAbs);
    EXPECT_GE(elevationDegrees(eye, ballStart),
              ViewFit::lowestElevationDegrees - elevationDegreesTolerance);
    EXPECT_LT(eye.z, ballStart.z);
    for (const Box& box : c.boxes) {
        if (box[0].x <= eye.x && eye.x <= box[1].x && box[0].z <= eye.z && eye.z <= box[1].z &&
            box[1].y <= ballStart.y) {
            EXPECT_GT(eye.y, box[1].y) << "the camera starts under the top of a box below it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terrains, ViewFitFromBoxes, testing::ValuesIn(fitCases()), CaseName{});

// A hill between the camera and the ball, higher than the ball, raises the camera over it
// (the camera would start below its top on level ground).
TEST(ViewFitHill, RaisesTheCameraOverAHillNearIt) {
    std::vector<Box> boxes = tiles(-1000, -1000, 2000, 2000, 8, 28, 0.0f, 0.0f);
    const ViewFit level = ViewFit::fromBoxes(boxes, ballStart, dropHalfWidth, dropHeight);
    const float hillTop = 18.0f;
    ASSERT_LT(level.cameraStart.y, hillTop);
    boxes.push_back({Vector3(5, 0, -8), Vector3(15, hillTop, -2)});
    const ViewFit hill = ViewFit::fromBoxes(boxes, ballStart, dropHalfWidth, dropHeight);
    EXPECT_GT(hill.cameraStart.y, hillTop);
    EXPECT_LE(distance(hill.cameraStart, ballStart), ViewFit::farthestBall + floatAbs);
}

// The figures of the two terrains that the program's README quotes.
TEST(ViewFitFigures, DefaultSizeAndTwoKilometres) {
    const ViewFit small = ViewFit::fromBoxes(tiles(-22.5f, -22.5f, 45, 45, 2, 7, -0.3f, 1.0f),
                                             ballStart, dropHalfWidth, dropHeight);
    const ViewFit large = ViewFit::fromBoxes(tiles(-1000, -1000, 2000, 2000, 8, 28, -6.0f, 300.0f),
                                             ballStart, dropHalfWidth, dropHeight);
    std::cout << "45 units: near " << small.nearPlane << ", far " << small.farPlane << "\n"
              << "2 km:     near " << large.nearPlane << ", far " << large.farPlane << "\n";
    EXPECT_LT(small.farPlane, 200.0);
    EXPECT_GT(large.farPlane, 2000.0 * std::sqrt(2.0));
    EXPECT_LT(large.farPlane, 4000.0);
}

struct LeashCase {
    std::string name;
    Vector3 camera;
    Vector3 ball;
};

std::vector<LeashCase> leashCases() {
    const Vector3 far(1.0e6f, 3.0f, -2.0e6f);
    return {
        {"in reach", Vector3(1, 15, -8), Vector3(1, 10, 2)},
        {"far away, high", Vector3(300, 400, -500), Vector3(1, 10, 2)},
        {"far away, level with the ball", Vector3(-800, 10, 2), Vector3(1, 10, 2)},
        {"far away, below the ball", Vector3(40, -300, 90), Vector3(1, 10, 2)},
        {"close, above", Vector3(1.2f, 10.5f, 2.1f), Vector3(1, 10, 2)},
        {"close, below", Vector3(1.2f, 9.5f, 2.1f), Vector3(1, 10, 2)},
        {"right above, close", Vector3(1, 10.5f, 2), Vector3(1, 10, 2)},
        {"right below, far", Vector3(1, -1000, 2), Vector3(1, 10, 2)},
        {"in reach, a million units out", Vector3(far.x + 4, far.y + 6, far.z - 3), far},
        {"far, a million units out", Vector3(far.x - 900, far.y + 100, far.z + 500), far},
        {"close, a million units out", Vector3(far.x + 0.25f, far.y + 0.5f, far.z), far},
    };
}

class ViewFitLeash : public testing::TestWithParam<LeashCase> {};

// In reach: unchanged, bit for bit. Otherwise within reach, on the same bearing from the
// ball (the horizontal direction kept), and at the lowest elevation when it was below it,
// at the same elevation when above; right above or below the ball, right above it.
TEST_P(ViewFitLeash, BringsTheCameraWithinSightOnItsBearing) {
    const LeashCase& c = GetParam();
    const Vector3 moved = ViewFit::leash(c.camera, c.ball);
    const double d0 = distance(c.camera, c.ball);
    const double e0 = elevationDegrees(c.camera, c.ball);
    const double tolerance = floatAbs + floatRel * magnitude(c.ball);
    const bool inReach = d0 >= ViewFit::closestBall && d0 <= ViewFit::farthestBall &&
                         e0 >= ViewFit::lowestElevationDegrees;
    if (inReach) {
        EXPECT_EQ(moved, c.camera);
        return;
    }
    const double d = distance(moved, c.ball);
    EXPECT_NEAR(d, std::clamp(d0, ViewFit::closestBall, ViewFit::farthestBall), tolerance);
    // Rounded positions turn the direction from the ball by up to tolerance / d radians.
    const double e = elevationDegrees(moved, c.ball);
    const bool rightAboveOrBelow = c.camera.x == c.ball.x && c.camera.z == c.ball.z;
    EXPECT_NEAR(e, rightAboveOrBelow ? 90.0 : std::max(e0, ViewFit::lowestElevationDegrees),
                elevationDegreesTolerance + std::atan(tolerance / d) * 180.0 / M_PI);
    // The bearing: the horizontal offsets point the same way (their cross product is 0).
    const double ax = static_cast<double>(c.camera.x) - c.ball.x;
    const double az = static_cast<double>(c.camera.z) - c.ball.z;
    const double bx = static_cast<double>(moved.x) - c.ball.x;
    const double bz = static_cast<double>(moved.z) - c.ball.z;
    const double a = std::hypot(ax, az), b = std::hypot(bx, bz);
    if (a > 0.0 && b > tolerance) {
        EXPECT_NEAR((ax * bz - az * bx) / (a * b), 0.0, 1e-3 + tolerance / b);
        EXPECT_GT(ax * bx + az * bz, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, ViewFitLeash, testing::ValuesIn(leashCases()), CaseName{});

// Points the leash cannot measure from: a camera at the ball goes closestBall straight up;
// a point that is not finite leaves the camera where it is.
TEST(ViewFitLeashEdges, AtTheBallAndNotFinite) {
    const Vector3 ball(3, 4, 5);
    EXPECT_EQ(ViewFit::leash(ball, ball), Vector3(3, 6, 5));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 camera(100, 200, 300);
    EXPECT_EQ(ViewFit::leash(camera, Vector3(inf, 0, 0)), camera);
    EXPECT_EQ(ViewFit::leash(camera, Vector3(0, nan, 0)), camera);
    const Vector3 stays = ViewFit::leash(Vector3(0, -inf, 0), ball);
    EXPECT_EQ(stays.y, -inf);
}

}  // namespace

// Sweeps onto triangles at the limits of floats: tiny, huge, slivers, level ground whose
// edges along x once lost their frames. Each is a triangle, so a ball dropped onto it is
// stopped where the geometry says, by the grid's search and by brute force alike.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

struct Drop {
    std::string what;
    Vector3 v0, v1, v2;
    // The ball falls from y = 1 to y = -1 at (x, z) onto the triangle, which lies in the
    // plane y = 0 there facing up, so its centre reaches the contact height 0.1 at t = 0.45.
    float x, z;
    // What the triangle leaves out of the contact tests.
    TriangleDefect defect = TriangleDefect::none;
};

constexpr float radius = 0.1f;
constexpr float contactTime = 0.45f;
// The frames' tilt (a few 1e-4 rad at most) moves the contact height of a face by less
// than this over the size of these drops; an edge or vertex met instead of a face that
// is a few 1e-4 away is met within it too.
constexpr float timeTolerance = 1e-3f;

const std::vector<Drop>& drops() {
    static const std::vector<Drop> all = {
        {"level tile at 44/49 with edges along +-x and z",
         {8.53061199f, 0, -21.1200008f},
         {8.53061199f, 0, -22},
         {7.63265324f, 0, -21.1200008f},
         8.3f,
         -21.3f},
        {"tiny: 1e-30 across, met at a corner", {0, 0, 0}, {0, 0, 1e-30f}, {1e-30f, 0, 0}, 0, 0},
        {"huge: 1e30 across", {0, 0, 0}, {0, 0, 1e30f}, {1e30f, 0, 0}, 1, 1},
        {"sliver 10000 by 2, in its middle", {0, 0, 0}, {10000, 0, 2}, {2, 0, 0}, 5000, 0.9998f},
        {"sliver 1e-45 high over 3.4e38, on its unit edge",
         {1, 0, 0},
         {0, 0, 0},
         {3.4028235e38f, 0, 1e-45f},
         0.5f,
         0,
         TriangleDefect::thinnerThanRounding},
        // Beyond the range of floats, with the edge that overflows not edge 0: the face,
        // placed by frame 0, still stops the ball; only the overflowing edge is left out.
        {"3.6e38 wide, edge 2 (V1 to V2) beyond floats",
         {0, 0, 1.5e38f},
         {1.8e38f, 0, 0},
         {-1.8e38f, 0, 0},
         0,
         5e37f,
         TriangleDefect::beyondFloatRange},
        {"3.6e38 wide, edge 1 (V0 to V1) beyond floats",
         {1.8e38f, 0, 0},
         {-1.8e38f, 0, 0},
         {0, 0, 1.5e38f},
         0,
         5e37f,
         TriangleDefect::beyondFloatRange},
    };
    return all;
}

}  // namespace

TEST(SweepLimits, EveryTriangleStopsTheBallWhereItLies) {
    for (const Drop& d : drops()) {
        SCOPED_TRACE(d.what);
        TriangleSet set;
        Triangle& t = set.add(d.v0, d.v1, d.v2);
        ASSERT_FALSE(t.isDegenerate());
        EXPECT_EQ(t.getDefect(), d.defect);
        std::vector<Patch> patches{Patch(17)};
        patches.front().addTriangle(&t);

        for (const bool bruteForce : {false, true}) {
            SCOPED_TRACE(bruteForce ? "brute force" : "collision grid");
            PhysicsEngine engine;
            const auto index = handIndex(engine, patches);
            engine.setBruteForce(bruteForce);
            Vector3 normal(0, 0, 0);
            const float time = engine.earliestContact(Vector3(d.x, 1, d.z), Vector3(d.x, -1, d.z),
                                                      radius, patches, normal);
            EXPECT_NEAR(time, contactTime, timeTolerance);
            EXPECT_GT(normal.y, 0.999f) << normal;
        }
    }
}

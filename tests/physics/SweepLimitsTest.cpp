// Sweeps onto triangles at the limits of floats: tiny, huge, slivers, level ground whose
// edges along x once lost their frames. Each is a triangle, so a ball dropped onto it is
// stopped where the geometry says, by the grid's search and by brute force alike. And
// sweeps whose coordinates reach the range of floats, where the float tests overflow: the
// grid's search gives the plain scan's bits for them too.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/ContactBits.h"
#include "support/GridTerrains.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"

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

namespace {

// A coordinate of a hostile sweep of the given scale: the scale of either sign, a
// magnitude anywhere from the smallest subnormal float up to the scale, or one near the
// terrain.
float hostileCoordinate(std::mt19937& random, double scale) {
    const int kind = static_cast<int>(random() % 4);
    const double sign = random() % 2 == 0 ? 1.0 : -1.0;
    if (kind == 0) {
        return static_cast<float>(sign * scale);
    }
    if (kind == 1) {
        std::uniform_real_distribution<double> exponent(-45.0, std::log10(scale));
        return static_cast<float>(sign * std::pow(10.0, exponent(random)));
    }
    return std::uniform_real_distribution<float>(-30.0f, 30.0f)(random);
}

// A terrain far out, near the limit above which every query's float tests may overflow
// (about 1.6e8 in all): some sweeps near it are searched by the grid, others are not.
std::vector<Patch> farOutPatches(TriangleSet& triangles) {
    GridTerrain field;
    addHeightField(field, 12, 3.0f, 1.2e8f, -4.0e7f, [](int i, int j) {
        return 5.0f * std::sin(0.7f * static_cast<float>(i)) *
               std::cos(0.4f * static_cast<float>(j));
    });
    std::vector<Patch> patches{Patch(0)};
    for (int i = 0; i < field.patch.triangleCount(); ++i) {
        const Triangle& t = *field.patch.getTriangle(i);
        patches.front().addTriangle(
            &triangles.add(*t.getVertex(0), *t.getVertex(1), *t.getVertex(2)));
    }
    triangles.linkNeighbours();
    return patches;
}

}  // namespace

TEST(SweepLimits, SweepsReachingTheRangeOfFloatsGiveThePlainScansBits) {
    const Terrain defaultTerrain(readMeshFile(
        std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile));
    TriangleSet farTriangles;
    const std::vector<Patch> farOut = farOutPatches(farTriangles);
    std::vector<std::vector<Patch>> gridTerrains;
    for (const auto& terrain : terrains()) {
        gridTerrains.push_back({terrain->patch});
    }
    struct List {
        std::string name;
        const std::vector<Patch>& patches;
    };
    std::vector<List> lists = {{"default terrain", defaultTerrain.getPatches()},
                               {"far out, 1.2e8", farOut}};
    for (std::size_t k = 0; k < gridTerrains.size(); ++k) {
        lists.push_back({terrains()[k]->name, gridTerrains[k]});
    }

    std::mt19937 random(20270104);
    constexpr int sweepsPerList = 3000;
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        PhysicsEngine fast;
        const auto index = handIndex(fast, list.patches);
        PhysicsEngine plain;
        plain.setBruteForce(true);
        // Sweeps on which the grid's search tested fewer triangles than the plain scan (it
        // took a path of its own there), and sweeps beyond 1e9 on which the plain scan
        // tested some (the float tests overflow there; the grid's search has every triangle
        // tested, whatever its own bounds would say).
        int searchedByTheGrid = 0;
        int testedBeyondFloats = 0;
        int contacts = 0;
        for (int q = 0; q < sweepsPerList; ++q) {
            // Half of the sweeps at the largest float, where the displacement itself can
            // overflow; the others at scales from 1 up, a few in a hundred of each decade.
            const double largest = std::numeric_limits<float>::max();
            const double scale =
                q % 2 == 0
                    ? largest
                    : std::min(largest, std::pow(10.0, std::uniform_real_distribution<double>(
                                                           0.0, 38.6)(random)));
            const Vector3 start(hostileCoordinate(random, scale), hostileCoordinate(random, scale),
                                hostileCoordinate(random, scale));
            const Vector3 end(hostileCoordinate(random, scale), hostileCoordinate(random, scale),
                              hostileCoordinate(random, scale));
            const float radius = std::fabs(hostileCoordinate(random, scale));
            const std::uint64_t fastBefore = fast.getStats().trianglesTested;
            const std::uint64_t plainBefore = plain.getStats().trianglesTested;
            Vector3 nFast;
            Vector3 nPlain;
            const float tFast = fast.earliestContact(start, end, radius, list.patches, nFast);
            const float tPlain = plain.earliestContact(start, end, radius, list.patches, nPlain);
            ASSERT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
                << "sweep " << start << " -> " << end << " radius " << radius << ": " << tFast
                << " (" << nFast << ") against the plain scan's " << tPlain << " (" << nPlain
                << ")";
            const std::uint64_t fastTested = fast.getStats().trianglesTested - fastBefore;
            const std::uint64_t plainTested = plain.getStats().trianglesTested - plainBefore;
            searchedByTheGrid += fastTested < plainTested ? 1 : 0;
            testedBeyondFloats += scale > 1e9 && plainTested > 0 ? 1 : 0;
            contacts += tPlain < 1.0f ? 1 : 0;
        }
        EXPECT_GT(searchedByTheGrid, sweepsPerList / 100);
        EXPECT_GT(testedBeyondFloats, sweepsPerList / 10);
        EXPECT_GT(contacts, sweepsPerList / 100);
    }
}

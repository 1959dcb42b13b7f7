// Long sweeps over large terrains are searched piece by piece along the segment, and the
// pieces beyond the contact are never walked: the result must still be the plain scan's to
// the bit. Terrains of many kinds, sizes, spacings and places (millions of metres out,
// a few centimetres wide, level, with edges along the axes), under sweeps from far above
// to grazing, along the axes, straight down and up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsStats.h"
#include "physics/Sweep.h"
#include "physics/TerrainBounds.h"
#include "physics/TriangleIndex.h"
#include "support/CaseName.h"
#include "support/ContactBits.h"
#include "support/TerrainGenRun.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

using caseTable::PrintTo;

struct PieceCase {
    const char* name;
    const char* generator;
};

const PieceCase pieceCases[] = {
    {"rolling", "--triangles 20000 --seed 5"},
    {"rolling_millions_out", "--triangles 20000 --seed 6 --offset 3000000 -5000000"},
    {"level_wide_cells", "--shape flat --columns 97 --rows 131 --half-width 700"},
    {"valley_axis_edges", "--shape valley --columns 173 --rows 61 --half-width 37.3"},
    {"spikes", "--shape spikes --triangles 12000 --amplitude 3 --seed 9"},
    {"terraces", "--shape terraces --triangles 20000"},
    // Cells a few millimetres wide under the generator's bowl and rim, most of a unit high.
    {"centimetres_wide", "--triangles 8000 --half-width 0.013 --amplitude 0.0004"},
    {"one_wide_triangle", "--shape single"},
};

struct Box {
    Vector3 lo;
    Vector3 hi;
};

// A sweep over the terrain's box: from a point above its ground, its length up to one
// and a half times the box's widest side, most downward at a slant, some level (at a height
// that grazes the hills), along an axis, straight down, or rising.
Sweep sweepOver(const Box& box, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float width =
        std::max({box.hi.x - box.lo.x, box.hi.y - box.lo.y, box.hi.z - box.lo.z});
    const float height = std::max(box.hi.y - box.lo.y, 0.01f * width);
    const auto between = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
    Vector3 start(between(box.lo.x, box.hi.x), between(box.hi.y - 0.3f * height, box.hi.y + height),
                  between(box.lo.z, box.hi.z));
    const float heading = 6.2831853f * unit(random);
    Vector3 direction(std::cos(heading), -between(0.05f, 1.2f), std::sin(heading));
    const int kind = static_cast<int>(10.0f * unit(random));
    if (kind == 0) {
        direction.y = 0.0f;
    } else if (kind == 1) {
        direction = unit(random) < 0.5f ? Vector3(1.0f, direction.y, 0.0f)
                                        : Vector3(0.0f, direction.y, -1.0f);
    } else if (kind == 2) {
        direction = Vector3(0.0f, -1.0f, 0.0f);
    } else if (kind == 3) {
        direction.y = -direction.y;
        start.y = between(box.lo.y - height, box.lo.y);
    }
    direction.normalize();
    const float radius = width * between(0.0005f, 0.01f);
    return Sweep{start, start + between(0.05f, 1.5f) * width * direction, radius};
}

class PieceWalk : public testing::TestWithParam<PieceCase> {};

TEST_P(PieceWalk, LongSweepsGiveThePlainScansBitsWithoutWalkingPastTheContact) {
    const PieceCase& c = GetParam();
    const Terrain terrain(generatedRecords(std::string(c.generator)));
    const std::vector<Patch>& patches = terrain.getPatches();
    PhysicsEngine fast;
    fast.searchWith(terrain.triangleIndex());
    PhysicsEngine plain;
    plain.setBruteForce(true);
    const TerrainBounds& bounds = terrain.triangleIndex()->bounds();
    const Box box{bounds.lowCorner(), bounds.highCorner()};
    std::mt19937 random(20270104);
    constexpr int sweeps = 300;
    int contacts = 0;
    for (int q = 0; q < sweeps; ++q) {
        const Sweep s = sweepOver(box, random);
        Vector3 nFast;
        Vector3 nPlain;
        const float tFast = fast.earliestContact(s.start, s.end, s.radius, patches, nFast);
        const float tPlain = plain.earliestContact(s.start, s.end, s.radius, patches, nPlain);
        ASSERT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
            << "sweep " << q << ": " << s.start << " -> " << s.end << " radius " << s.radius
            << ": " << tFast << " (" << nFast << ") against the plain scan's " << tPlain << " ("
            << nPlain << ")";
        contacts += tPlain < 1.0f ? 1 : 0;
    }
    EXPECT_GT(contacts, sweeps / 6);
    // The search went by pieces, and tested fewer triangles than the plain scan.
    if (terrain.triangleCount() > 1) {
        EXPECT_GT(fast.getStats().piecesWalked, 0u);
    }
    EXPECT_LT(fast.getStats().trianglesTested, plain.getStats().trianglesTested);
    EXPECT_EQ(plain.getStats().piecesWalked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Terrains, PieceWalk, testing::ValuesIn(pieceCases), CaseName());

}  // namespace

// Patch: the bounding box that grows with each triangle, copies with lists of their own,
// the material colour of the index, and the box test of the collision search.

#include "world/Patch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "support/CaseName.h"
#include "support/TriangleSet.h"

namespace {

// The box corners start at the origin although nothing has been added; the second box case below
// shows that this placeholder must not survive the first triangle.
TEST(Patch, NewPatchHasTheOriginBoxAndNoTriangles) {
    const Patch patch(5);
    EXPECT_EQ(patch.getColourIndex(), 5);
    EXPECT_EQ(patch.getBoxMin(), Vector3(0, 0, 0));
    EXPECT_EQ(patch.getBoxMax(), Vector3(0, 0, 0));
    EXPECT_EQ(patch.triangleCount(), 0);
}

// The box over the triangles added, in order; a triangle given twice is added twice (the
// same object), and a component that is not a number leaves the box as it is on its axis.
struct BoxCase {
    const char* name;
    std::vector<std::array<Vector3, 3>> triangles;
    // Which of them are added, in this order.
    std::vector<int> added;
    Vector3 boxMin;
    Vector3 boxMax;
    // The expected number of distinct triangles, which is smaller than added.size() when an index
    // repeats: added {0, 0} gives 1.
    int count;
};

// GoogleTest prints the parameter of a failing case through this operator, so the message shows
// the case name.
std::ostream& operator<<(std::ostream& out, const BoxCase& c) {
    return out << c.name;
}

const float nan = std::numeric_limits<float>::quiet_NaN();

// A leftover origin corner would show up in the first two cases, as a minimum of 0 on x where 1
// and 10 are expected. In the not-a-number case the corner (nan, 5, 0) still raises the y maximum
// to 5, while x stays 0 to 1. In the last case the floats near 1e6 are 0.0625 apart, so the
// offsets 0.125 and 0.25 are exact and can be compared with ==.
const BoxCase boxCases[] = {
    {"the first triangle spans the box",
     {{{{1, 2, 3}, {4, -1, 0}, {2, 2, 5}}}},
     {0},
     {1, -1, 0},
     {4, 2, 5},
     1},
    {"the first triangle replaces the origin corners",
     {{{{10, 1, 12}, {11, 1, 13}, {12, 3, 12}}}},
     {0},
     {10, 1, 12},
     {12, 3, 13},
     1},
    {"the box grows over all triangles",
     {{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
      {{{-2, 3, 0}, {0, -1, 4}, {1, 0, 0}}},
      {{{5, 0, 0}, {5, 0, 1}, {6, 0, 0}}}},
     {0, 1, 2},
     {-2, -1, 0},
     {6, 3, 4},
     3},
    {"a triangle added twice counts once",
     {{{{1, 2, 3}, {4, -1, 0}, {2, 2, 5}}}},
     {0, 0},
     {1, -1, 0},
     {4, 2, 5},
     1},
    {"a component that is not a number leaves its axis alone",
     {{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}}, {{{nan, 5, 0}, {0, 0, 1}, {1, 0, 0}}}},
     {0, 1},
     {0, 0, 0},
     {1, 5, 1},
     2},
    {"far out and tiny",
     {{{{1e6f, 2e-3f, -1e6f}, {1e6f + 0.125f, 1e-3f, -1e6f}, {1e6f, 0, -1e6f + 0.25f}}}},
     {0},
     {1e6f, 0, -1e6f},
     {1e6f + 0.125f, 2e-3f, -1e6f + 0.25f},
     1},
};

class PatchBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(PatchBox, SpansTheTrianglesAdded) {
    const BoxCase& c = GetParam();
    TriangleSet set;
    std::vector<Triangle*> made;
    for (const auto& v : c.triangles) {
        // The addresses are kept while more triangles are added, so this relies on the set not
        // moving its triangles as it grows.
        made.push_back(&set.add(v[0], v[1], v[2]));
    }
    Patch patch(0);
    for (const int k : c.added) {
        patch.addTriangle(made[static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(patch.getBoxMin(), c.boxMin);
    EXPECT_EQ(patch.getBoxMax(), c.boxMax);
    // A wrong count must end the test here, because the loop below uses c.count as the bound for
    // getTriangle.
    ASSERT_EQ(patch.triangleCount(), c.count);
    // In the order added, each once.
    int listed = 0;
    // The index moves on when the patch's next triangle is the one just added, so a wrong order
    // leaves listed short of the count. For {0, 0} the first 0 matches, and the second stops at
    // listed < c.count before reading past the end.
    for (const int k : c.added) {
        if (listed < c.count && patch.getTriangle(listed) == made[static_cast<std::size_t>(k)]) {
            ++listed;
        }
    }
    EXPECT_EQ(listed, c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchBox, ::testing::ValuesIn(boxCases), CaseName());

TEST(Patch, CopyHasAListAndBoxOfItsOwn) {
    TriangleSet set;
    Patch original(3);
    Triangle& shared = set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    original.addTriangle(&shared);

    Patch copy(original);
    copy.addTriangle(&set.add({5, 5, 5}, {5, 5, 6}, {6, 5, 5}));
    EXPECT_EQ(original.triangleCount(), 1);
    EXPECT_EQ(original.getBoxMax(), Vector3(1, 0, 1));
    EXPECT_EQ(copy.triangleCount(), 2);
    // The copy has its own list, but the entries point to the same Triangle objects.
    EXPECT_EQ(copy.getTriangle(0), &shared);
    EXPECT_EQ(copy.getColourIndex(), 3);

    // Starts with another index, so that the check for 3 proves that assignment carries the colour
    // index over.
    Patch assigned(9);
    assigned = original;
    assigned.addTriangle(&set.add({-5, 0, 0}, {-5, 0, 1}, {-4, 0, 0}));
    EXPECT_EQ(original.triangleCount(), 1);
    EXPECT_EQ(original.getBoxMin(), Vector3(0, 0, 0));
    EXPECT_EQ(assigned.getColourIndex(), 3);
    EXPECT_EQ(assigned.getBoxMin(), Vector3(-5, 0, 0));
}

// ---------------------------------------------------------------------------------------
// Material colour

struct ColourCase {
    const char* name;
    std::int32_t index;
    // The remainders of c, 3c and 2c modulo 256, with the sign of the dividend.
    int red, green, blue;
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) {
    return out << c.name;
}

class PatchColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PatchColour, IsTheRemaindersOverTwoHundredFiftySix) {
    const ColourCase& c = GetParam();
    const std::array<float, 4> colour = Patch(c.index).materialColour();
    // Dividing such small whole numbers by 256, a power of two, is exact in float, so plain
    // equality is enough.
    EXPECT_EQ(colour[0], static_cast<float>(c.red) / 256.0f);
    EXPECT_EQ(colour[1], static_cast<float>(c.green) / 256.0f);
    EXPECT_EQ(colour[2], static_cast<float>(c.blue) / 256.0f);
    EXPECT_EQ(colour[3], 0.8f);
}

// For index 100 green is 300 - 256 = 44. For 2147483647 the products wrap in 32 bits: 3c becomes
// 2147483645, remainder 253, and 2c becomes -2, which keeps its sign. The names are used directly
// as test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatchColour,
    ::testing::Values(ColourCase{"Seventeen", 17, 17, 51, 34},
                      ColourCase{"HundredWrapsGreen", 100, 100, 44, 200},
                      ColourCase{"ZeroIsBlack", 0, 0, 0, 0},
                      ColourCase{"NegativeIndexGivesNegativeComponents", -1, -1, -3, -2},
                      ColourCase{"LargestIndexWrapsItsProducts", 2147483647, 255, 253, -2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// boxReachable

// A patch whose box runs from boxMin to boxMax.
struct BoxPatch {
    // Declared before the patch, which points to a triangle in it, so the set is destroyed last.
    TriangleSet set;
    Patch patch{0};
    BoxPatch(Vector3 boxMin, Vector3 boxMax) {
        // Two opposite corners already span the box; the third takes its height from boxMax and
        // lies on the box, so it adds nothing to it.
        patch.addTriangle(&set.add(boxMin, {boxMin.x, boxMax.y, boxMin.z}, boxMax));
    }
};

struct ReachCase {
    const char* name;
    Vector3 start, end;
    Vector3 boxMin, boxMax;
    bool reachable;
};

std::ostream& operator<<(std::ostream& out, const ReachCase& c) {
    return out << c.name;
}

class BoxReachable : public ::testing::TestWithParam<ReachCase> {};

TEST_P(BoxReachable, RejectsOnlyBoxesBeyondTheEndPoint) {
    const ReachCase& c = GetParam();
    BoxPatch box(c.boxMin, c.boxMax);
    // Confirms the box first, so that a wrong answer below can be blamed on boxReachable.
    ASSERT_EQ(box.patch.getBoxMin(), c.boxMin);
    ASSERT_EQ(box.patch.getBoxMax(), c.boxMax);
    EXPECT_EQ(box.patch.boxReachable(c.start, c.end, 0.1f, 1e-5f), c.reachable);
}

const Vector3 origin(0, 0, 0);
const Vector3 plusX(1, 0, 0);
// From high to low only y changes, from 5 to 1.
const Vector3 high(0, 5, 0);
const Vector3 low(0, 1, 0);

// With radius 0.1 a move ending at x = 1 reaches boxes that begin at 1.1 but not at 1.2, and a
// fall ending at y = 1 needs a box top of at least 0.9. A box behind the start is still accepted,
// and an axis without movement rejects nothing, so equal points accept even a distant box.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxReachable,
    ::testing::Values(
        ReachCase{"AlongPlusXWithinRadius", origin, plusX, {1.1f, 0, 0}, {2, 1, 1}, true},
        ReachCase{"AlongPlusXBeyondRadius", origin, plusX, {1.2f, 0, 0}, {2, 1, 1}, false},
        ReachCase{"AlongPlusXBehindTheStart", origin, plusX, {-6, 0, 0}, {-5, 1, 1}, true},
        ReachCase{"AlongMinusXBeyondRadius", plusX, origin, {-2, 0, 0}, {-0.2f, 1, 1}, false},
        ReachCase{"AlongMinusXWithinRadius", plusX, origin, {-2, 0, 0}, {-0.1f, 1, 1}, true},
        ReachCase{"StraightDownOntoBoxBelowTheEnd", high, low, {5, -1, 5}, {6, 0.5f, 6}, false},
        ReachCase{"StraightDownBoxTopAtRadiusBelowEnd", high, low, {5, -1, 5}, {6, 0.9f, 6}, true},
        ReachCase{"StraightDownIgnoresTheSides", high, low, {50, 0, 50}, {60, 2, 60}, true},
        ReachCase{"EqualPointsRejectNothing", low, low, {50, 50, 50}, {60, 60, 60}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The double-precision reference of the swept sphere (tests/support/ReferenceSweep.h),
// against times worked out by hand: a face from above and from below, an edge, a corner,
// misses beside an edge and beyond the step, starts within the radius, and the game's
// rules that leave out triangles the ball does not move against.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "support/ReferenceSweep.h"

namespace {

// Hand-worked times and distances in double; only rounding separates them.
constexpr double closeTo = 1e-12;

// Corners (0, 0, 0), (0, 0, 1), (1, 0, 0): normal +y; edge 0 runs along z from the origin,
// edge 1 is the hypotenuse x + z = 1, edge 2 runs along x back to the origin.
const SweepTriangle level{{Vector3d{0, 0, 0}, Vector3d{0, 0, 1}, Vector3d{1, 0, 0}}};

// Corners (0, 0, 0), (0, 1, 1), (1, 0, 0): normal (0, 1, -1) / sqrt 2.
const SweepTriangle tilted{{Vector3d{0, 0, 0}, Vector3d{0, 1, 1}, Vector3d{1, 0, 0}}};
const double rootHalf = std::sqrt(0.5);

struct ContactCase {
    const char* name;
    SweepTriangle triangle;
    SweepQuery query;
    SweepRules rules;
    SweepFeature feature;
    int index;
    double t;
    double borderDistance;
    bool fromNormalSide;
};

// Each case of a table prints as its name.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// A path on which the level triangle is not touched.
ContactCase miss(const char* name, SweepQuery query, SweepRules rules = SweepRules::trueGeometry) {
    return {name, level, query, rules, SweepFeature::none, -1, 1.0, 0.0, true};
}

class ReferenceContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ReferenceContact, FindsTheFeatureAtTheHandWorkedTime) {
    const ContactCase& c = GetParam();
    const SweepResult result = sweepTriangle(c.triangle, c.query, c.rules);
    EXPECT_FALSE(result.startInside);
    EXPECT_EQ(result.contact.feature, c.feature);
    EXPECT_EQ(result.contact.index, c.index);
    EXPECT_NEAR(result.contact.t, c.t, closeTo);
    if (c.feature != SweepFeature::none) {
        EXPECT_NEAR(result.contact.borderDistance, c.borderDistance, closeTo);
        EXPECT_EQ(result.contact.fromNormalSide, c.fromNormalSide);
        // The centre at the contact lies one radius from the touched point.
        EXPECT_NEAR(length(result.contact.centre - result.contact.touched), c.query.radius,
                    closeTo);
    }
}

// A ball moving up (0.05 per unit across x) past edge 0 from beside the level triangle:
// its distance from the z axis, (t - 0.5)^2 + (0.05 (1 + t))^2, falls to 0.1^2 where
// 1.0025 t^2 - 0.995 t + 0.2425 = 0.
const double upwardEdgeTime = (0.995 - std::sqrt(0.995 * 0.995 - 4 * 1.0025 * 0.2425)) / 2.005;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceContact,
    ::testing::Values(
        // Falling straight down at (0.2, 0.2): height 0.5 - t reaches 0.1 at t = 0.4; the
        // foot is 0.2 from edges 0 and 2 and 0.6 / sqrt 2 from the hypotenuse.
        ContactCase{"FaceFromAbove",
                    level,
                    {{0.2, 0.5, 0.2}, {0.2, -0.5, 0.2}, 0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::face,
                    -1,
                    0.4,
                    0.2,
                    true},
        ContactCase{"FaceFromBelow",
                    level,
                    {{0.2, -0.5, 0.2}, {0.2, 0.5, 0.2}, 0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::face,
                    -1,
                    0.4,
                    0.2,
                    false},
        // Along the tilted normal, from 0.6 above the foot (0.3, 0.3, 0.3) to 0.4 below it:
        // the height 0.6 - t reaches 0.1 at t = 0.5; the foot lies 0.3 from edge 0 (the
        // nearest of the three).
        ContactCase{"TiltedFaceAlongItsNormal",
                    tilted,
                    {{0.3, 0.3 + 0.6 * rootHalf, 0.3 - 0.6 * rootHalf},
                     {0.3, 0.3 - 0.4 * rootHalf, 0.3 + 0.4 * rootHalf},
                     0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::face,
                    -1,
                    0.5,
                    0.3,
                    true},
        // Diagonally in the plane x = 0.5 towards edge 2 from outside (z < 0): the distance
        // sqrt 2 (0.5 - t) from the x axis reaches 0.1 at t = 0.5 - 0.1 / sqrt 2, before
        // the plane is reached at a foot outside the triangle. The foot is mid-edge.
        ContactCase{"EdgeFromOutside",
                    level,
                    {{0.5, 0.5, -0.5}, {0.5, -0.5, 0.5}, 0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::edge,
                    2,
                    0.5 - 0.1 * rootHalf,
                    0.5,
                    true},
        // Straight at the origin from (-0.6, 0.6, -0.6): the distance sqrt 3 (0.6 - t) reaches
        // 0.1 at t = 0.6 - 0.1 / sqrt 3; the centre's feet on both edges' lines lie
        // 0.1 / sqrt 3 beyond the corner.
        ContactCase{"CornerFromOutside",
                    level,
                    {{-0.6, 0.6, -0.6}, {0.4, -0.4, 0.4}, 0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::vertex,
                    0,
                    0.6 - 0.1 / std::sqrt(3.0),
                    0.1 / std::sqrt(3.0),
                    true},
        ContactCase{"EdgeWhileMovingAlongTheNormal",
                    level,
                    {{-0.5, 0.05, 0.5}, {0.5, 0.1, 0.5}, 0.1},
                    SweepRules::trueGeometry,
                    SweepFeature::edge,
                    0,
                    upwardEdgeTime,
                    0.5,
                    true},
        // The game's rules: no contact with a triangle whose normal does not face against
        // the motion, nor with a face from behind.
        miss("RulesIgnoreATriangleTheBallMovesAlong", {{-0.5, 0.05, 0.5}, {0.5, 0.1, 0.5}, 0.1},
             SweepRules::oneSidedApproaching),
        miss("RulesIgnoreTheFaceFromBelow", {{0.2, -0.5, 0.2}, {0.2, 0.5, 0.2}, 0.1},
             SweepRules::oneSidedApproaching),
        ContactCase{"RulesKeepTheFaceFromAbove",
                    level,
                    {{0.2, 0.5, 0.2}, {0.2, -0.5, 0.2}, 0.1},
                    SweepRules::oneSidedApproaching,
                    SweepFeature::face,
                    -1,
                    0.4,
                    0.2,
                    true},
        // Misses: far away; through the plane 0.15 beside edge 2, farther than the radius
        // from it; a fall that reaches the contact height only at t = 4/3; a level path.
        miss("FarAway", {{2, 0.5, 2}, {2, -0.5, 2}, 0.1}),
        miss("BesideAnEdge", {{0.2, 0.5, -0.15}, {0.2, -0.5, -0.15}, 0.1}),
        miss("ContactHeightBeyondTheStep", {{0.2, 0.5, 0.2}, {0.2, 0.2, 0.2}, 0.1}),
        miss("LevelPathAboveTheFace", {{-1, 0.3, 0.2}, {2, 0.3, 0.2}, 0.1})));

struct InsideCase {
    const char* name;
    Vector3d start;
    double distance;
};

class ReferenceStart : public ::testing::TestWithParam<InsideCase> {};

TEST_P(ReferenceStart, WithinTheRadiusIsReportedAndGivesNoContact) {
    const InsideCase& c = GetParam();
    EXPECT_NEAR(distanceToTriangle(level, c.start), c.distance, closeTo);
    const SweepResult result = sweepTriangle(level, {c.start, {0.2, -1.0, 0.2}, 0.1});
    EXPECT_TRUE(result.startInside);
    EXPECT_EQ(result.contact.feature, SweepFeature::none);
    EXPECT_EQ(result.contact.t, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceStart,
    ::testing::Values(InsideCase{"AboveTheFace", {0.2, 0.05, 0.2}, 0.05},
                      InsideCase{"BelowTheFace", {0.2, -0.08, 0.2}, 0.08},
                      InsideCase{"BesideAnEdge", {0.5, 0.06, -0.06}, 0.06 * std::sqrt(2.0)},
                      InsideCase{"NearACorner", {-0.05, 0.0, -0.05}, 0.05 * std::sqrt(2.0)}));

// Two level squares of two triangles each, one at y = 0 over [0, 1] and one at y = -1
// over [0, 2] x [0, 1] shifted by 2 in x.
ReferenceTerrain twoSquares() {
    return ReferenceTerrain(std::vector<SweepTriangle>{
        {{Vector3d{0, 0, 0}, Vector3d{0, 0, 1}, Vector3d{1, 0, 0}}},
        {{Vector3d{1, 0, 0}, Vector3d{0, 0, 1}, Vector3d{1, 0, 1}}},
        {{Vector3d{2, -1, 0}, Vector3d{2, -1, 1}, Vector3d{3, -1, 0}}},
        {{Vector3d{3, -1, 0}, Vector3d{2, -1, 1}, Vector3d{3, -1, 1}}},
    });
}

TEST(ReferenceTerrain, ReportsTheTriangleTouchedFirst) {
    const ReferenceTerrain terrain = twoSquares();
    // Straight down at (0.7, 0.7), inside the second triangle (x + z > 1): t = 0.4.
    const SweepResult first = terrain.sweep({{0.7, 0.5, 0.7}, {0.7, -0.5, 0.7}, 0.1});
    EXPECT_EQ(first.contact.feature, SweepFeature::face);
    EXPECT_EQ(first.contact.triangle, 1u);
    EXPECT_NEAR(first.contact.t, 0.4, closeTo);
    // Straight down over the lower square, from 0.5 above it: t = 0.4 again.
    const SweepResult lower = terrain.sweep({{2.2, -0.5, 0.2}, {2.2, -1.5, 0.2}, 0.1});
    EXPECT_EQ(lower.contact.triangle, 2u);
    EXPECT_NEAR(lower.contact.t, 0.4, closeTo);
}

TEST(ReferenceTerrain, PrefersTheTriangleOnWhoseFeatureTheContactLiesDeepest) {
    const ReferenceTerrain terrain = twoSquares();
    // Straight down onto the corner (1, 0, 0) of the upper square from x > 1, z < 0: only
    // triangles 0 and 1 have that corner, and both see the same moment; the centre lies
    // beyond both edges that meet there on each, so either reports the corner.
    const SweepResult corner = terrain.sweep({{1.05, 0.5, -0.05}, {1.05, -0.5, -0.05}, 0.1});
    EXPECT_EQ(corner.contact.feature, SweepFeature::vertex);
    EXPECT_GT(corner.contact.borderDistance, 0.0);
    // The diagonal edge shared by triangles 0 and 1 is touched from above its middle
    // along the face normal of neither: the foot is the diagonal's midpoint, on the border
    // of both faces; the edge itself reports it half an edge from its ends.
    const SweepResult diagonal =
        terrain.sweep({{0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, 0.1}, SweepRules::trueGeometry);
    EXPECT_NEAR(diagonal.contact.t, 0.4, closeTo);
    EXPECT_EQ(diagonal.contact.feature, SweepFeature::edge);
    EXPECT_NEAR(diagonal.contact.borderDistance, 0.5 * std::sqrt(2.0), closeTo);
}

TEST(ReferenceTerrain, ClearanceLooksOnlyWithinReach) {
    const ReferenceTerrain terrain = twoSquares();
    EXPECT_NEAR(terrain.clearance({0.5, 0.3, 0.5}, 1.0), 0.3, closeTo);
    EXPECT_NEAR(terrain.clearance({2.5, 0.0, 0.5}, 1.5), 1.0, closeTo);
    EXPECT_GT(terrain.clearance({2.5, 0.0, 0.5}, 0.5), 0.5);
}

TEST(ReferenceTerrain, AStartWithinTheRadiusOfAnyTriangleIsReported) {
    const ReferenceTerrain terrain = twoSquares();
    const SweepResult result = terrain.sweep({{2.5, -0.95, 0.5}, {0.5, -0.5, 0.5}, 0.1});
    EXPECT_TRUE(result.startInside);
    EXPECT_EQ(result.contact.feature, SweepFeature::none);
}

}  // namespace

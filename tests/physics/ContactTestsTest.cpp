// The contact tests: earliestRoot, faceTest, edgeTest and vertexTest, each a table of
// cases on one small triangle. The mended rules (no exit roots, the touching face, the
// face margin beyond the edge V2-V1, not-a-number times) have rows of their own.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/TriangleSet.h"

namespace {

// Feeds short straight moves of a ball, from p0 to p1, to the contact functions of PhysicsEngine
// and checks the time each one returns. Times are fractions of the move: 0 means touching at the
// start, and 1 means no contact within the step. Each suite has a case struct, an empty fixture
// that binds the struct to a parameterized test, one test body and a table of rows. The face and
// edge bodies first get their triangle from build, while the root and vertex bodies need no
// triangle. Each body makes its own engine, so rows share no state and can run in any order.
constexpr float radius = 0.1f;
// Times from transformed points carry float rounding; exact cases use 0 here.
constexpr float timeTolerance = 2e-6f;
// Compares unequal to everything, itself included, so it can serve as an input but not as an
// expected value. A function that let it through would fail the comparison with 1.
const float nan = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------------------
// earliestRoot

struct RootCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique within its table and hold only letters, digits or underscores, as GoogleTest
    // requires. The other case structs follow the same rule.
    const char* name;
    // Coefficients of a*t*t + b*t + c = 0. For a moving ball, c is negative when it starts inside
    // the surface, and the sign of b tells whether it is closing in (negative) or moving out
    // (positive).
    float a, b, c;
    float expected;
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to print the row when a
// test fails. Without it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const RootCase& c) {
    return out << c.name;
}

// Adds nothing to the GoogleTest base class. It fixes the type GetParam returns, and its name ties
// the test body to the table below.
class EarliestRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(EarliestRoot, GivesTheEarliestRootInTheStep) {
    const RootCase& c = GetParam();
    PhysicsEngine engine;
    // Exact comparison works because the rows with real roots have discriminants that are perfect
    // squares in binary. For 4, -4, 0.75 the discriminant is 16 - 12 = 4, giving roots 0.25 and
    // 0.75 with no rounding.
    EXPECT_EQ(engine.earliestRoot(c.a, c.b, c.c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarliestRoot,
    ::testing::Values(RootCase{"BothRootsInRangeEarlierWins", 1.0f, -1.0f, 0.0f, 0.0f},
                      RootCase{"EntryRootBeforeExitRoot", 4.0f, -4.0f, 0.75f, 0.25f},
                      RootCase{"EntryInStepExitAfterIt", 1.0f, -2.0f, 0.75f, 0.5f},
                      RootCase{"DoubleRootInsideStep", 1.0f, -1.0f, 0.25f, 0.5f},
                      RootCase{"NegativeDiscriminantIsNoContact", 1.0f, 0.0f, 1.0f, 1.0f},
                      RootCase{"NoQuadraticTermIsNoContact", 0.0f, 1.0f, 1.0f, 1.0f},
                      RootCase{"NoQuadraticTermStartingInsideIsNoContact", 0.0f, 1.0f, -1.0f, 1.0f},
                      RootCase{"RootOfExactlyOneIsNoContact", 1.0f, -3.0f, 2.0f, 1.0f},
                      RootCase{"DoubleRootAtOneIsNoContact", 1.0f, -2.0f, 1.0f, 1.0f},
                      RootCase{"BothRootsBeforeTheStepIsNoContact", 1.0f, 2.0f, 0.75f, 1.0f},
                      RootCase{"StartInsideMovingOutwardIsNoContactNotTheExitRoot", 1.0f, 1.0f,
                               -0.75f, 1.0f},
                      RootCase{"StartInsideMovingInwardTouchesNow", 1.0f, -1.0f, -0.75f, 0.0f},
                      RootCase{"StartOnSurfaceMovingInwardTouchesNow", 1.0f, -1.0f, 0.0f, 0.0f},
                      RootCase{"StartOnSurfaceMovingAlongItIsNoContact", 1.0f, 0.0f, 0.0f, 1.0f},
                      RootCase{"NotANumberCoefficientIsNoContact", 1.0f, -1.0f, nan, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// faceTest

// Which triangle a face case runs on.
enum class Shape {
    // V0 (0, 0, 0), V1 (0, 0, 1), V2 (1, 0, 0): frame 0 is the identity, normal +y.
    unitRight,
    // V0 (0, 0, 0), V1 (1, 0, 1), V2 (2, 0, 0): S1 = (1, 0, 1), normal +y.
    wide,
    // The unit triangle with V1 and V2 exchanged: normal -y, frame 0 a half turn.
    unitRightFlipped,
};

// The vertex order sets which way the face points: the normals noted at Shape agree with the cross
// product of V1 - V0 and V2 - V0. For unitRight that is (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and
// swapping V1 and V2 negates it. Callers keep the set as a local that outlives their use of the
// returned reference.
Triangle& build(TriangleSet& set, Shape shape) {
    switch (shape) {
        case Shape::unitRight:
            return set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        case Shape::wide:
            return set.add({0, 0, 0}, {1, 0, 1}, {2, 0, 0});
        case Shape::unitRightFlipped:
            return set.add({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    }
    // Reached only by a value that is not one of the enumerators. It gives the function a return
    // on that path, and leaving out a default label lets compilers warn when a new Shape has no
    // case.
    return set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
}

struct FaceCase {
    const char* name;
    Shape shape;
    // Centre of the ball at the start and at the end of the step, not points on its surface.
    // Contact with a face at y = 0 therefore happens when the centre is at height 0.1.
    Vector3 p0, p1;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const FaceCase& c) {
    return out << c.name;
}

class FaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceTest, GivesTheTimeTheBallReachesTheFace) {
    const FaceCase& c = GetParam();
    TriangleSet set;
    const Triangle& triangle = build(set, c.shape);
    PhysicsEngine engine;
    // The expected times follow from the height alone: falling from 0.5 to -0.5 covers 1.0, and
    // contact height 0.1 is reached after 0.4 of it. The x and z of the path then decide whether
    // that point lies over the triangle.
    EXPECT_NEAR(engine.faceTest(c.p0, c.p1, radius, triangle, triangle.getNormal()), c.expected,
                timeTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceTest,
    ::testing::Values(
        FaceCase{
            "StraightDownInside", Shape::unitRight, {0.2f, 0.5f, 0.2f}, {0.2f, -0.5f, 0.2f}, 0.4f},
        FaceCase{
            "OnTheEdgeV2V1Line", Shape::unitRight, {0.8f, 0.5f, 0.2f}, {0.8f, -0.5f, 0.2f}, 0.4f},
        // With the margin of the other edges, not 0.5: no contact in empty air.
        FaceCase{"JustBeyondEdgeV2V1IsNoContact",
                 Shape::unitRight,
                 {0.81f, 0.5f, 0.2f},
                 {0.81f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"PointThreeBeyondEdgeV2V1IsNoContact",
                 Shape::unitRight,
                 {1.1f, 0.5f, 0.2f},
                 {1.1f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"PointSixBeyondEdgeV2V1IsNoContact",
                 Shape::unitRight,
                 {1.4f, 0.5f, 0.2f},
                 {1.4f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"BeyondEdgeV0V2IsNoContact",
                 Shape::unitRight,
                 {0.2f, 0.5f, -0.01f},
                 {0.2f, -0.5f, -0.01f},
                 1.0f},
        // Half the margin beyond the x axis: inside, as on the other edges.
        FaceCase{"WithinTheMarginBeyondEdgeV0V2",
                 Shape::unitRight,
                 {0.5f, 0.5f, -5e-6f},
                 {0.5f, -0.5f, -5e-6f},
                 0.4f},
        FaceCase{"BeyondVerticalEdgeV0V1IsNoContact",
                 Shape::unitRight,
                 {-0.01f, 0.5f, 0.2f},
                 {-0.01f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"BeyondSlantedEdgeV0V1IsNoContact",
                 Shape::wide,
                 {-0.5f, 0.5f, 0.2f},
                 {-0.5f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"InsideWideTriangle", Shape::wide, {0.5f, 0.5f, 0.2f}, {0.5f, -0.5f, 0.2f}, 0.4f},
        FaceCase{"OnSlantedEdgeV0V1", Shape::wide, {0.2f, 0.5f, 0.2f}, {0.2f, -0.5f, 0.2f}, 0.4f},
        FaceCase{"ReversedPathStartsBelowIsNoContact",
                 Shape::unitRight,
                 {0.2f, -0.5f, 0.2f},
                 {0.2f, 0.5f, 0.2f},
                 1.0f},
        FaceCase{"HorizontalPathAboveContactHeightIsNoContact",
                 Shape::unitRight,
                 {0.0f, 0.3f, 0.2f},
                 {0.5f, 0.3f, 0.2f},
                 1.0f},
        // 0 / 0: reported as no contact, never as not-a-number.
        FaceCase{"HorizontalPathAtContactHeightIsNoContact",
                 Shape::unitRight,
                 {0.1f, 0.1f, 0.2f},
                 {0.5f, 0.1f, 0.2f},
                 1.0f},
        FaceCase{"StartAtContactHeightMovingDownTouchesNow",
                 Shape::unitRight,
                 {0.2f, 0.1f, 0.2f},
                 {0.2f, -0.5f, 0.2f},
                 0.0f},
        // Already touching: a hair below contact height, or sunk in half way, and moving
        // toward the plane, the ball touches the face now instead of slipping through.
        FaceCase{"StartAHairBelowContactHeightTouchesNow",
                 Shape::unitRight,
                 {0.2f, 0.099f, 0.2f},
                 {0.2f, -0.5f, 0.2f},
                 0.0f},
        FaceCase{"StartSunkHalfWayTouchesNow",
                 Shape::unitRight,
                 {0.2f, 0.05f, 0.2f},
                 {0.2f, 0.04f, 0.2f},
                 0.0f},
        FaceCase{"StartOnThePlaneTouchesNow",
                 Shape::unitRight,
                 {0.2f, 0.0f, 0.2f},
                 {0.2f, -0.01f, 0.2f},
                 0.0f},
        FaceCase{"TouchingOutsideTheTriangleIsNoContact",
                 Shape::unitRight,
                 {1.4f, 0.05f, 0.2f},
                 {1.4f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"TouchingAndMovingAwayIsNoContact",
                 Shape::unitRight,
                 {0.2f, 0.05f, 0.2f},
                 {0.2f, 0.5f, 0.2f},
                 1.0f},
        FaceCase{"TouchingAndMovingAlongThePlaneIsNoContact",
                 Shape::unitRight,
                 {0.2f, 0.05f, 0.2f},
                 {0.3f, 0.05f, 0.2f},
                 1.0f},
        FaceCase{"CentreBehindThePlaneIsNoContact",
                 Shape::unitRight,
                 {0.2f, -0.01f, 0.2f},
                 {0.2f, -0.5f, 0.2f},
                 1.0f},
        FaceCase{"FlippedTriangleIsTouchedFromBelow",
                 Shape::unitRightFlipped,
                 {0.2f, -0.5f, 0.2f},
                 {0.2f, 0.5f, 0.2f},
                 0.4f},
        FaceCase{"FlippedTriangleFromAboveIsNoContact",
                 Shape::unitRightFlipped,
                 {0.2f, 0.5f, 0.2f},
                 {0.2f, -0.5f, 0.2f},
                 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs as FaceTest, while the rows above run as Cases/FaceTest, so a plain test can share the name
// without clashing with the fixture. A filter on FaceTest.* picks this test but not the table.
TEST(FaceTest, NeverGivesNotANumber) {
    TriangleSet set;
    const Triangle& triangle = build(set, Shape::unitRight);
    PhysicsEngine engine;
    // The height is exactly radius and the ball does not move, so both the distance to contact
    // height and the movement along the normal are zero. Dividing them would give not-a-number.
    const Vector3 resting(0.2f, radius, 0.2f);
    EXPECT_EQ(engine.faceTest(resting, resting, radius, triangle, triangle.getNormal()), 1.0f);
}

// ---------------------------------------------------------------------------------------
// edgeTest

struct EdgeCase {
    const char* name;
    // Index 0 to 2, used to look up the start vertex, the end and the frame together. It is not
    // the number of the start vertex: edges 0 and 1 both start at V0, and edge 2 starts at V1.
    int edge;
    Vector3 p0, p1;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const EdgeCase& c) {
    return out << c.name;
}

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, GivesTheTimeTheBallReachesTheEdge) {
    const EdgeCase& c = GetParam();
    TriangleSet set;
    const Triangle& triangle = build(set, Shape::unitRight);
    PhysicsEngine engine;
    // All the edge arguments must come from the same index, or the path would be measured in the
    // frame of another edge. The tolerance is five times timeTolerance; edge 2 has length sqrt(2),
    // which no float holds exactly.
    EXPECT_NEAR(engine.edgeTest(
                    c.p0, c.p1, radius, *triangle.getVertex(Triangle::edgeStartVertex[c.edge]),
                    triangle.getEdgeEnd(c.edge), triangle.getFrame(c.edge), triangle.getNormal()),
                c.expected, 1e-5f);
}

// Falling from 0.6 to -0.4, the centre is 0.1 from the edge at times 0.5 and 0.7, and the first is
// wanted. The foot, the centre's projection on the edge, must lie between its ends, both included.
// StartInsideMovingOutwardIsNoContact moves against the normal and so passes the direction check,
// but it starts below the edge and only gets farther from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeTest,
    ::testing::Values(
        // Edge 0 runs from V0 along +x to V2 = (1, 0, 0); frame 0 is the identity.
        EdgeCase{
            "DownOntoEdgeEntryRootNotExitRoot", 0, {0.5f, 0.6f, 0.0f}, {0.5f, -0.4f, 0.0f}, 0.5f},
        EdgeCase{
            "FootBeyondTheEdgeEndIsNoContact", 0, {1.2f, 0.6f, 0.0f}, {1.2f, -0.4f, 0.0f}, 1.0f},
        EdgeCase{"FootBeforeTheEdgeStartIsNoContact",
                 0,
                 {-0.2f, 0.6f, 0.0f},
                 {-0.2f, -0.4f, 0.0f},
                 1.0f},
        EdgeCase{"FootAtTheEdgeStartCounts", 0, {0.0f, 0.6f, 0.0f}, {0.0f, -0.4f, 0.0f}, 0.5f},
        EdgeCase{"FootAtTheEdgeEndCounts", 0, {1.0f, 0.6f, 0.0f}, {1.0f, -0.4f, 0.0f}, 0.5f},
        // Moving parallel to the face never touches an edge (D . n = 0 fails).
        EdgeCase{"MovingParallelToTheFaceIsNoContact",
                 0,
                 {0.5f, 0.05f, -0.5f},
                 {0.5f, 0.05f, 0.5f},
                 1.0f},
        EdgeCase{
            "MovingAlongTheNormalIsNoContact", 0, {0.5f, -0.6f, 0.0f}, {0.5f, 0.4f, 0.0f}, 1.0f},
        // Inside the edge's cylinder at the start: touching now, never the exit time.
        EdgeCase{"StartInsideMovingInwardTouchesNow",
                 0,
                 {0.5f, 0.05f, 0.0f},
                 {0.5f, -0.95f, 0.0f},
                 0.0f},
        EdgeCase{"StartInsideMovingOutwardIsNoContact",
                 0,
                 {0.5f, -0.05f, 0.0f},
                 {0.5f, -0.95f, 0.0f},
                 1.0f},
        EdgeCase{"MissingTheCylinderIsNoContact", 0, {0.5f, 0.6f, 0.3f}, {0.5f, -0.4f, 0.3f}, 1.0f},
        // Edge 1 runs from V0 to V1 along world +z, edge 2 from V1 to V2 diagonally.
        EdgeCase{"DownOntoEdge1InItsOwnFrame", 1, {0.0f, 0.6f, 0.5f}, {0.0f, -0.4f, 0.5f}, 0.5f},
        EdgeCase{"DownOntoEdge2InItsOwnFrame", 2, {0.5f, 0.6f, 0.5f}, {0.5f, -0.4f, 0.5f}, 0.5f},
        EdgeCase{"BeyondEdge2EndIsNoContact", 2, {1.2f, 0.6f, -0.2f}, {1.2f, -0.4f, -0.2f}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// vertexTest

struct VertexCase {
    const char* name;
    Vector3 p0, p1;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const VertexCase& c) {
    return out << c.name;
}

class VertexTest : public ::testing::TestWithParam<VertexCase> {};

TEST_P(VertexTest, GivesTheTimeTheBallReachesTheVertex) {
    const VertexCase& c = GetParam();
    PhysicsEngine engine;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    // The vertex sits at the origin, so p0 and p1 are also the offsets from it. The normal is
    // given by hand because no triangle is built here.
    EXPECT_NEAR(engine.vertexTest(c.p0, c.p1, radius, Vector3(0, 0, 0), up), c.expected,
                timeTolerance);
}

// In MovingParallelToTheFaceTouches the centre passes at height 0.05, so it meets the sphere at x
// = -sqrt(0.01 - 0.0025) = -0.0866, which is time 0.4134. StartInsideMovingOutwardIsNoContact
// sinks slightly, but its offset (0.05, 0.05) and movement (0.05, -0.01) have a positive dot
// product, so the distance grows. The resting rows have zero movement and thus no quadratic term,
// which gives 1 even inside the sphere.
INSTANTIATE_TEST_SUITE_P(
    Cases, VertexTest,
    ::testing::Values(
        VertexCase{
            "DownOntoVertexEntryRootNotExitRoot", {0.0f, 0.6f, 0.0f}, {0.0f, -0.4f, 0.0f}, 0.5f},
        // Inside the vertex's sphere at the start: touching now, not the exit time 0.15.
        VertexCase{
            "StartInsideMovingInwardTouchesNow", {0.0f, 0.05f, 0.0f}, {0.0f, -0.95f, 0.0f}, 0.0f},
        VertexCase{
            "StartInsideMovingOutwardIsNoContact", {0.05f, 0.05f, 0.0f}, {0.1f, 0.04f, 0.0f}, 1.0f},
        VertexCase{"StartInsideMovingSidewaysIsNoContact",
                   {0.0f, 0.05f, 0.0f},
                   {0.05f, 0.05f, 0.0f},
                   1.0f},
        VertexCase{
            "MovingAlongTheNormalIsNoContact", {0.0f, -0.6f, 0.0f}, {0.0f, 0.4f, 0.0f}, 1.0f},
        VertexCase{"PassingBesideIsNoContact", {0.2f, 0.6f, 0.0f}, {0.2f, -0.4f, 0.0f}, 1.0f},
        // Unlike an edge, a vertex is touched by a ball moving parallel to the face.
        VertexCase{"MovingParallelToTheFaceTouches",
                   {-0.5f, 0.05f, 0.0f},
                   {0.5f, 0.05f, 0.0f},
                   0.41339746f},
        VertexCase{"Resting", {0.0f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.0f}, 1.0f},
        VertexCase{"RestingInsideTheSphere", {0.0f, 0.05f, 0.0f}, {0.0f, 0.05f, 0.0f}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

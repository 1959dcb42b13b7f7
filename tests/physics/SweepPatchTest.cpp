// The collision search of one patch: box rejection, the order of the tests, ties, the
// blending of faces touched at one moment and the choice of the contact normal, also for
// each vertex and each edge of a triangle with a neighbour.
//
// Most cases drop the ball straight down from (0.25, 1, 0.25) to (0.25, -1, 0.25) with
// radius 0.25: all of these are exact in float, so a horizontal face at height 0 and a
// vertex at (0.25, 0, 0.25) are both touched at exactly t = 0.375.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/CaseName.h"
#include "support/ReferenceSweep.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

constexpr float radius = 0.25f;
const Vector3 dropStart(0.25f, 1.0f, 0.25f);
const Vector3 dropEnd(0.25f, -1.0f, 0.25f);
// A normal that no test would write, to see whether the sweep wrote one.
const Vector3 untouched(1.0f, 2.0f, 3.0f);

Vector3 unit(Vector3 v) {
    v.normalize();
    return v;
}

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << actual;
}

// A large triangle in the plane with unit normal (nx, sqrt(1 - nx^2), 0) whose face the
// drop touches at time t; its vertices and edges lie far from the drop.
Triangle& planeTouchedAt(TriangleSet& set, float t, float nx) {
    const float ny = std::sqrt(1.0f - nx * nx);
    const float centreY = dropStart.y + t * (dropEnd.y - dropStart.y);
    const float y0 = centreY - radius / ny;
    const auto height = [&](float x) { return y0 - nx / ny * (x - dropStart.x); };
    return set.add({-2.0f, height(-2.0f), -2.0f}, {-2.0f, height(-2.0f), 4.0f},
                   {4.0f, height(4.0f), -2.0f});
}

// A triangle hanging from the vertex (0.25, 0, 0.25), straight below the drop, with the
// normal (1, 1, 1) / sqrt(3): only that vertex is touched, at exactly 0.375.
Triangle& hangingFromVertex(TriangleSet& set) {
    return set.add({0.25f, 0.0f, 0.25f}, {0.25f, -2.0f, 2.25f}, {2.25f, -2.0f, 0.25f});
}

Patch patchOf(std::initializer_list<Triangle*> triangles) {
    Patch patch(0);
    for (Triangle* t : triangles) {
        patch.addTriangle(t);
    }
    return patch;
}

// Faces only, each a plane touched at a time t with the normal (nx, sqrt(1 - nx^2), 0),
// in list order: which one gives the time, and which normals are blended into the normal.
// The blend window is 1e-5 of the step: the offsets of 2e-6 and 5e-6 lie inside it, 1.5e-5
// outside.
struct FaceCase {
    const char* name;
    std::vector<std::pair<float, float>> faces;  // (t, nx) of each plane
    float time;
    // Room for the tilted planes' face times, which round to within a few 1e-7 of t.
    float timeSlack;
    Vector3 normal;
};

std::ostream& operator<<(std::ostream& out, const FaceCase& c) {
    return out << c.name;
}

const Vector3 flat(0.0f, 1.0f, 0.0f);
const Vector3 east(0.6f, 0.8f, 0.0f);
const Vector3 west(-0.6f, 0.8f, 0.0f);

const FaceCase faceCases[] = {
    {"one face gives its time and normal", {{0.375f, 0.0f}}, 0.375f, 0.0f, flat},
    {"a later triangle touched earlier wins", {{0.5f, 0.0f}, {0.25f, 0.6f}}, 0.25f, 1e-6f, east},
    {"a later face within the window is blended",
     {{0.375f, 0.0f}, {0.375f + 5e-6f, 0.6f}},
     0.375f,
     0.0f,
     unit(flat + east)},
    {"an earlier face within the window is blended and keeps the time",
     {{0.375f, 0.0f}, {0.375f - 5e-6f, 0.6f}},
     0.375f,
     0.0f,
     unit(flat + east)},
    {"a later face beyond the window changes nothing",
     {{0.375f, 0.0f}, {0.375f + 1.5e-5f, 0.6f}},
     0.375f,
     0.0f,
     flat},
    {"an earlier face beyond the window replaces",
     {{0.375f, 0.0f}, {0.375f - 1.5e-5f, 0.6f}},
     0.375f - 1.5e-5f,
     1e-6f,
     east},
    // Step by step: the plain sum of the three would give (0, 1, 0).
    {"three faces blend step by step, not as one sum",
     {{0.375f, 0.0f}, {0.375f + 2e-6f, 0.6f}, {0.375f + 4e-6f, -0.6f}},
     0.375f,
     0.0f,
     unit(unit(flat + east) + west)},
};

class SweepPatchFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(SweepPatchFaces, GiveTheEarliestTimeAndBlendTheFacesWithinTheWindow) {
    const FaceCase& c = GetParam();
    TriangleSet set;
    Patch patch(0);
    for (const auto& [t, nx] : c.faces) {
        patch.addTriangle(&planeTouchedAt(set, t, nx));
    }
    PhysicsEngine engine;
    Vector3 normal = untouched;
    const float t = engine.sweepPatch(dropStart, dropEnd, radius, patch, normal);
    if (c.timeSlack == 0.0f) {
        EXPECT_EQ(t, c.time);
    } else {
        EXPECT_NEAR(t, c.time, c.timeSlack);
    }
    expectNear(normal, c.normal);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepPatchFaces, testing::ValuesIn(faceCases), CaseName());

// The best contact lies within the blend window of the end of the step; a face that is not
// touched at all reports 1, which is as close, and must not bend the normal.
TEST(SweepPatch, FaceWithoutContactNeverBendsTheNormal) {
    TriangleSet set;
    Triangle& nearlyAtTheEnd = planeTouchedAt(set, 1.0f - 5e-6f, 0.0f);
    Triangle& aside = set.add({8, 0, 0}, {8, 0, 1}, {9, -1, 0});
    Patch patch = patchOf({&nearlyAtTheEnd, &aside});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    const float t = engine.sweepPatch(dropStart, dropEnd, radius, patch, normal);
    EXPECT_LT(t, 1.0f);
    EXPECT_GT(t, 1.0f - 1e-5f);
    EXPECT_EQ(normal, Vector3(0, 1, 0));
}

TEST(SweepPatch, VertexAtTheSameTimeDoesNotReplaceAFace) {
    TriangleSet set;
    Triangle& face = planeTouchedAt(set, 0.375f, 0.0f);
    Triangle& hanging = hangingFromVertex(set);
    PhysicsEngine engine;
    ASSERT_EQ(
        engine.vertexTest(dropStart, dropEnd, radius, *hanging.getVertex(0), hanging.getNormal()),
        0.375f);
    Patch patch = patchOf({&face, &hanging});
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, patch, normal), 0.375f);
    EXPECT_EQ(normal, Vector3(0, 1, 0));
}

TEST(SweepPatch, VertexContactGivesTheSmoothedVertexNormal) {
    TriangleSet set;
    Patch patch = patchOf({&hangingFromVertex(set)});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, patch, normal), 0.375f);
    expectNear(normal, unit(Vector3(1, 1, 1)));
}

TEST(SweepPatch, FaceAtTheSameTimeAsAVertexIsBlendedWithTheVertexNormal) {
    TriangleSet set;
    Triangle& hanging = hangingFromVertex(set);
    Triangle& face = planeTouchedAt(set, 0.375f, 0.0f);
    Patch patch = patchOf({&hanging, &face});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, patch, normal), 0.375f);
    expectNear(normal, unit(unit(Vector3(1, 1, 1)) + Vector3(0, 1, 0)));
}

// A ridge along z at x = 0: the drop onto it touches the shared edge, whose smoothed
// normal averages both roof faces.
TEST(SweepPatch, EdgeContactGivesTheSmoothedEdgeNormal) {
    TriangleSet set;
    Triangle& east = set.add({0, 0, -2}, {0, 0, 2}, {2, -2, 0});
    Triangle& west = set.add({0, 0, 2}, {0, 0, -2}, {-2, -2, 0});
    set.linkNeighbours();
    Patch patch = patchOf({&east, &west});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    const float t = engine.sweepPatch(Vector3(0.0f, 1.0f, 0.25f), Vector3(0.0f, -1.0f, 0.25f),
                                      radius, patch, normal);
    EXPECT_NEAR(t, 0.375f, 1e-6f);
    expectNear(normal, Vector3(0, 1, 0));
}

// ---------------------------------------------------------------------------------------
// Which vertex or edge is touched, with a neighbour that bends the smoothed normal

// Vectors in double for the reference geometry, apart from the code's own float formulas.
// Double-precision points and directions for the expected values.
Vector3d exact(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 rounded(Vector3d v) {
    return Vector3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}
Vector3d unit(Vector3d a) {
    return (1.0 / length(a)) * a;
}
Vector3d faceNormalOf(const Triangle& t) {
    const Vector3d v0 = exact(*t.getVertex(0));
    return unit(cross(exact(*t.getVertex(1)) - v0, exact(*t.getVertex(2)) - v0));
}

// The earliest t in [0, 1] at which the centre p0 + t d is at distance r from the line
// through a along the unit vector u (u = 0: from the point a).
double firstTouch(Vector3d p0, Vector3d d, double r, Vector3d a, Vector3d u) {
    const Vector3d w = p0 - a;
    const Vector3d w1 = w - dot(w, u) * u;
    const Vector3d d1 = d - dot(d, u) * u;
    const double qa = dot(d1, d1);
    const double qb = 2.0 * dot(w1, d1);
    const double qc = dot(w1, w1) - r * r;
    return (-qb - std::sqrt(qb * qb - 4.0 * qa * qc)) / (2.0 * qa);
}

struct FeatureCase {
    const char* name;
    bool vertex;  // vertex `index` is touched, else edge `index`
    int index;
};

std::ostream& operator<<(std::ostream& out, const FeatureCase& c) {
    return out << c.name;
}

class SweepPatchFeature : public testing::TestWithParam<FeatureCase> {};

// The edge tests work in frames whose rotations come from arc cosines: their times are
// off by a few 1e-6 here.
constexpr double frameTimeTolerance = 1e-5;

// A tilted triangle with all angles acute. The ball comes in the triangle's plane from
// outside, straight at the vertex (along the outward bisector of its corner) or at the
// middle of the edge (along the outward perpendicular), sinking a little against the
// normal: the face is not touched (the centre starts level with the plane, outside the
// triangle), and only that vertex or edge comes within the radius with its foot on it.
// A second triangle shares just that vertex or edge and is tilted toward the ball, so
// that the smoothed normal is the sum of both normals, far from the face normal. It is
// linked as a neighbour but not in the patch: only the first triangle is searched.
TEST_P(SweepPatchFeature, TouchedVertexOrEdgeGivesItsTimeAndSmoothedNormal) {
    const FeatureCase& c = GetParam();
    // Edge k runs from vertex edgeEnds[k][0] to edgeEnds[k][1].
    const int edgeEnds[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    constexpr float r = 0.1f;

    TriangleSet set;
    Triangle& touched = set.add({0.3f, 0.2f, -0.4f}, {0.1f, 0.7f, 2.6f}, {2.9f, -0.3f, 0.8f});
    const Vector3d n = faceNormalOf(touched);
    const Vector3d v[3] = {exact(*touched.getVertex(0)), exact(*touched.getVertex(1)),
                           exact(*touched.getVertex(2))};

    // The touched point, the outward direction in the plane and the feature's line.
    const int a = c.vertex ? c.index : edgeEnds[c.index][0];
    const int b = c.vertex ? c.index : edgeEnds[c.index][1];
    const Vector3d target = 0.5 * (v[a] + v[b]);
    Vector3d outward;
    Vector3d along;
    if (c.vertex) {
        for (int j = 0; j < 3; ++j) {
            if (j != a) {
                outward = outward - unit(v[j] - v[a]);
            }
        }
    } else {
        along = unit(v[b] - v[a]);
        outward = cross(along, n);
        if (dot(outward, v[3 - a - b] - v[a]) > 0.0) {
            outward = -1.0 * outward;
        }
    }
    outward = unit(outward);

    // The neighbour: the touched vertex, or both ends of the touched edge, and a triangle
    // around them whose normal is tilted toward the ball.
    const Vector3d tilted = unit(n + 0.8 * outward);
    Triangle* neighbour = nullptr;
    if (c.vertex) {
        const Vector3d side = unit(cross(tilted, Vector3d{0.3, 0.9, -0.2}));
        neighbour = &set.add(*touched.getVertex(a), rounded(v[a] + 1.5 * side),
                             rounded(v[a] + 1.5 * cross(tilted, side)));
    } else {
        neighbour = &set.add(*touched.getVertex(a), *touched.getVertex(b),
                             rounded(target + 1.5 * unit(cross(tilted, along))));
    }
    set.linkNeighbours();
    const Vector3d neighbourNormal = faceNormalOf(*neighbour);
    ASSERT_GT(dot(neighbourNormal, tilted), 0.999) << "the neighbour faces as intended";

    const Vector3 start = rounded(target + outward);
    const Vector3 end = rounded(target - outward - 0.1 * n);
    const Vector3d d = exact(end) - exact(start);
    ASSERT_LT(dot(neighbourNormal, d), 0.0) << "the neighbour faces against the motion";
    const double expectedT = firstTouch(exact(start), d, r, target, along);
    const Vector3 expectedNormal = rounded(unit(n + neighbourNormal));

    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_NEAR(engine.sweepPatch(start, end, r, patchOf({&touched}), normal), expectedT,
                frameTimeTolerance);
    expectNear(normal, expectedNormal);
}

INSTANTIATE_TEST_SUITE_P(
    Features, SweepPatchFeature,
    testing::Values(FeatureCase{"Vertex0", true, 0}, FeatureCase{"Vertex1", true, 1},
                    FeatureCase{"Vertex2", true, 2}, FeatureCase{"Edge0", false, 0},
                    FeatureCase{"Edge1", false, 1}, FeatureCase{"Edge2", false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SweepPatch, NoContactLeavesTheNormalUnchanged) {
    TriangleSet set;
    Patch patch = patchOf({&set.add({3, 0, 0}, {3, 0, 1}, {4, 0, 0})});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, patch, normal), 1.0f);
    EXPECT_EQ(normal, untouched);
    EXPECT_EQ(engine.getStats().trianglesTested, 1u);
}

TEST(SweepPatch, EmptyPatchIsNoContact) {
    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, Patch(0), normal), 1.0f);
    EXPECT_EQ(normal, untouched);
}

// Collinear vertices, the first straight below the drop: its vertex test alone would
// report 0.375 (the approach condition passes with the zero normal).
TEST(SweepPatch, DegenerateTriangleTakesPartInNoTest) {
    TriangleSet set;
    Triangle& collinear = set.add({0.25f, 0.0f, 0.25f}, {1, 0, 1}, {2, 0, 2});
    ASSERT_TRUE(collinear.isDegenerate());
    Patch patch = patchOf({&collinear});
    PhysicsEngine engine;
    Vector3 normal = untouched;
    EXPECT_EQ(engine.sweepPatch(dropStart, dropEnd, radius, patch, normal), 1.0f);
    EXPECT_EQ(normal, untouched);
    EXPECT_EQ(engine.getStats().trianglesTested, 0u);
}

TEST(SweepPatch, BoxBeyondTheEndIsRejectedBeforeAnyTest) {
    TriangleSet set;
    const Vector3 start(0, 0, 0);
    const Vector3 end(1, 0, 0);
    PhysicsEngine engine;
    Vector3 normal = untouched;

    Patch beyond = patchOf({&set.add({1.2f, 0, 0}, {1.2f, 0, 1}, {2, 0, 0})});
    EXPECT_EQ(engine.sweepPatch(start, end, 0.1f, beyond, normal), 1.0f);
    EXPECT_EQ(engine.getStats().patchesRejectedByBox, 1u);
    EXPECT_EQ(engine.getStats().trianglesTested, 0u);

    Patch withinReach = patchOf({&set.add({1.1f, 0, 0}, {1.1f, 0, 1}, {2, 0, 0})});
    EXPECT_EQ(engine.sweepPatch(start, end, 0.1f, withinReach, normal), 1.0f);
    EXPECT_EQ(engine.getStats().patchesRejectedByBox, 1u);
    EXPECT_EQ(engine.getStats().trianglesTested, 1u);
    EXPECT_EQ(normal, untouched);
}

}  // namespace

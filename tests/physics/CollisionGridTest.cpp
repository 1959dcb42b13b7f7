// The collision grid lists, for any swept ball, every triangle whose contact tests could
// report a contact: each triangle it leaves out returns 1 from the face test, the three
// vertex tests and the three edge tests. Checked on terrains of several kinds with swept
// balls aimed at their faces, edges and corners, grazing them, resting on them, and at
// large coordinates, where the rounding of the tests is largest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/CollisionGrid.h"
#include "physics/PhysicsEngine.h"
#include "support/AimedSweep.h"
#include "support/GridTerrains.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

// Whether any of the seven contact tests reports a contact for the triangle.
bool anyTestTouches(const PhysicsEngine& engine, const Sweep& s, const Triangle& t) {
    const Vector3 n = t.getNormal();
    if (engine.faceTest(s.start, s.end, s.radius, t, n) != 1.0f) {
        return true;
    }
    for (int j = 0; j < 3; ++j) {
        if (engine.vertexTest(s.start, s.end, s.radius, *t.getVertex(j), n) != 1.0f) {
            return true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (engine.edgeTest(s.start, s.end, s.radius, *t.getVertex(Triangle::edgeStartVertex[k]),
                            t.getEdgeEnd(k), t.getFrame(k), n) != 1.0f) {
            return true;
        }
    }
    return false;
}

TEST(CollisionGrid, LeavesOutOnlyTrianglesThatNoTestTouches) {
    PhysicsEngine engine;
    std::mt19937 random(20261221);
    constexpr int sweepsPerTerrain = 1500;
    for (const auto& terrain : terrains()) {
        const Patch& patch = terrain->patch;
        const CollisionGrid grid(patch);
        std::vector<std::int32_t> candidates;
        int touched = 0;
        for (int q = 0; q < sweepsPerTerrain; ++q) {
            const int aim =
                static_cast<int>(random() % static_cast<unsigned>(patch.triangleCount()));
            const Sweep s = aimedSweep(*patch.getTriangle(aim), random);
            grid.candidates(s.start, s.end, s.radius, engine.getTolerance(), candidates);
            ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
            ASSERT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end());
            std::size_t next = 0;
            for (int i = 0; i < patch.triangleCount(); ++i) {
                if (next < candidates.size() && candidates[next] == i) {
                    ++next;
                    continue;
                }
                const Triangle& t = *patch.getTriangle(i);
                if (t.isDegenerate()) {
                    continue;  // the search never tests it
                }
                ASSERT_FALSE(anyTestTouches(engine, s, t))
                    << terrain->name << ": triangle " << i << " left out, sweep " << s.start
                    << " -> " << s.end << " radius " << s.radius;
            }
            touched += anyTestTouches(engine, s, *patch.getTriangle(aim)) ? 1 : 0;
        }
        // The sweeps do reach their triangles, so the check above is not vacuous.
        EXPECT_GT(touched, sweepsPerTerrain / 5) << terrain->name;
    }
}

// A fan of slivers near the origin, each with its sharp corner at V0: legs of 0.006 at an
// angle of 2 / F radians for sliver factors F (longest edge over inradius) from 250 to
// 950, in planes of several tilts. Near such a corner the face test's inside checks (the
// x axis with its margin, and the edge V0-V1 with the margin along x) accept a contact
// point up to about margin / angle beyond the corner, in a wedge as thin as the margin
// just outside the edge V0-V2: a few thousandths of a unit, more than a ball of radius 0
// reaches by rounding at these small coordinates, and more than the slivers' cells are
// apart.
TEST(CollisionGrid, SmallRadiiFindTheFaceContactsBeyondASliversSharpCorner) {
    const double margin = PhysicsEngine().getTolerance();
    constexpr int sliverCount = 24;
    constexpr float leg = 0.006f;
    const double factors[] = {250.0, 400.0, 600.0, 800.0, 950.0};

    // The corner V0, the leg V0-V2 along axis, the side toward V1 (side x axis = normal).
    struct Sliver {
        Vector3 corner, axis, side, normal;
        double angle;
    };
    GridTerrain fan;
    std::vector<Sliver> slivers;
    for (int i = 0; i < sliverCount; ++i) {
        const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / sliverCount;
        const double angle = 2.0 / factors[static_cast<std::size_t>(i) % std::size(factors)];
        Vector3 m(0.15f * std::sin(static_cast<float>(i)), 1.0f,
                  0.15f * std::cos(2.0f * static_cast<float>(i)));
        m.normalize();
        Vector3 axis(std::cos(phi), 0.0f, std::sin(phi));
        axis = axis - axis.dot(m) * m;
        axis.normalize();
        const Vector3 side = axis.cross(m);
        const Vector3 corner(0.01f * std::cos(phi + 2.0f), 0.002f * std::sin(static_cast<float>(i)),
                             0.01f * std::sin(phi + 2.0f));
        fan.add(corner,
                corner + leg * static_cast<float>(std::cos(angle)) * axis +
                    leg * static_cast<float>(std::sin(angle)) * side,
                corner + leg * axis);
        slivers.push_back({corner, axis, side, fan.patch.getTriangle(i)->getNormal(), angle});
    }

    const std::vector<Patch> fanList{fan.patch};
    PhysicsEngine grid;
    const auto index = handIndex(grid, fanList);
    PhysicsEngine bruteForce;
    bruteForce.setBruteForce(true);
    for (const float radius : {0.0f, 0.02f, 0.1f}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        int contactsBeyondCorners = 0;
        for (int i = 0; i < sliverCount; ++i) {
            // Along the normal onto points of the wedge beyond the corner: a fraction f of
            // its length out, half way across it (in the frame of V0, axis is +x and side
            // is +z). The path is short, so that its box stays as narrow as the wedge.
            const Sliver& s = slivers[static_cast<std::size_t>(i)];
            const double tanAngle = std::tan(s.angle);
            const double length = margin + margin / tanAngle;
            for (const double f : {0.2, 0.4, 0.6, 0.8}) {
                const double x = -f * length;
                const double z = 0.5 * (-margin + (x + margin) * tanAngle);
                const Vector3 point =
                    s.corner + static_cast<float>(x) * s.axis + static_cast<float>(z) * s.side;
                const Vector3 start = point + (radius + 0.002f) * s.normal;
                const Vector3 end = point + (radius - 0.002f) * s.normal;
                Vector3 gridNormal(9, 9, 9);
                Vector3 bruteNormal(9, 9, 9);
                const float tGrid = grid.earliestContact(start, end, radius, fanList, gridNormal);
                const float tBrute =
                    bruteForce.earliestContact(start, end, radius, fanList, bruteNormal);
                ASSERT_EQ(tGrid, tBrute) << "sliver " << i << ", " << f << " of the wedge";
                ASSERT_EQ(gridNormal, bruteNormal) << "sliver " << i << ", " << f;
                contactsBeyondCorners += tBrute < 1.0f ? 1 : 0;
            }
        }
        // Most of the aimed points are in their wedge (a few miss it by the frames' tilt).
        EXPECT_GT(contactsBeyondCorners, sliverCount);
    }
    // The grid left out triangles that the scan tested (a ball of radius 0.1 reaches the
    // whole fan).
    EXPECT_LT(grid.getStats().trianglesTested, bruteForce.getStats().trianglesTested);
}

// Every time that a listed triangle's tests report lies at or after the bound the grid
// gives for it, and every vertex or edge whose test reports a contact lies within the reach
// the grid gives for it: the search relies on both to leave tests out.
TEST(CollisionGrid, NoTestReportsATimeBeforeItsBound) {
    PhysicsEngine engine;
    std::mt19937 random(20261222);
    constexpr int sweepsPerTerrain = 1500;
    for (const auto& terrain : terrains()) {
        const Patch& patch = terrain->patch;
        const CollisionGrid grid(patch);
        std::vector<CollisionGrid::Candidate> candidates;
        FeatureReach reach;
        int boundedContacts = 0;
        int featuresOutOfReach = 0;
        for (int q = 0; q < sweepsPerTerrain; ++q) {
            const int aim =
                static_cast<int>(random() % static_cast<unsigned>(patch.triangleCount()));
            const Sweep s = aimedSweep(*patch.getTriangle(aim), random);
            grid.candidates(s.start, s.end, s.radius, engine.getTolerance(), candidates, reach);
            for (const CollisionGrid::Candidate& c : candidates) {
                const Triangle& t = *patch.getTriangle(c.triangle);
                if (t.isDegenerate()) {
                    continue;
                }
                float v[3][3];
                for (int j = 0; j < 3; ++j) {
                    for (int a = 0; a < 3; ++a) {
                        v[j][a] = (*t.getVertex(j))[a];
                    }
                }
                const auto checkReach = [&](float time, bool inReach, const char* test, int k) {
                    ASSERT_TRUE(c.unbounded || time == 1.0f || inReach)
                        << terrain->name << ": " << test << " " << k << " of triangle " << c.triangle
                        << " out of reach but touched at " << time << ", sweep " << s.start
                        << " -> " << s.end << " radius " << s.radius;
                    featuresOutOfReach += !c.unbounded && !inReach ? 1 : 0;
                };
                const Vector3 n = t.getNormal();
                const auto check = [&](float time, double bound, const char* test) {
                    if (time < 1.0f) {
                        ASSERT_GE(static_cast<double>(time), bound)
                            << terrain->name << ": " << test << " of triangle " << c.triangle
                            << ", sweep " << s.start << " -> " << s.end << " radius " << s.radius;
                        boundedContacts += bound > 0.0 ? 1 : 0;
                    }
                };
                for (int j = 0; j < 3; ++j) {
                    const float time =
                        engine.vertexTest(s.start, s.end, s.radius, *t.getVertex(j), n);
                    check(time, c.bound, "vertex test");
                    checkReach(time, reach.mayTouchVertex(v[j]), "vertex", j);
                }
                check(engine.faceTest(s.start, s.end, s.radius, t, n), c.bound, "face test");
                for (int k = 0; k < 3; ++k) {
                    const float time = engine.edgeTest(s.start, s.end, s.radius,
                                                       *t.getVertex(Triangle::edgeStartVertex[k]),
                                                       t.getEdgeEnd(k), t.getFrame(k), n);
                    check(time, c.bound, "edge test");
                    checkReach(time,
                               reach.mayTouchEdge(v[Triangle::edgeStartVertex[k]],
                                                  v[Triangle::edgeEndVertex[k]]),
                               "edge", k);
                }
            }
        }
        // The bounds are not all 0, far from the origin too.
        EXPECT_GT(boundedContacts, sweepsPerTerrain / 20) << terrain->name;
        // Some vertices and edges of listed triangles are out of reach.
        EXPECT_GT(featuresOutOfReach, 0) << terrain->name;
    }
}

// Far out, where a float step of a coordinate is coarse (6e-5 at 1000 units, 1e-3 at
// 10000), the vertex test still reports a contact only where the ball really comes within
// its radius of the vertex: it squares the offset from the vertex, not the coordinates, so
// that nothing it rounds is larger than the offset. Balls passing the corners of a field
// there, off to the side by up to a few radii, against the exact closest distance in
// double; and the grid lists every triangle whose vertex test reports a contact. (Squaring
// the coordinates first, as V^2 + P^2 - 2 P V, reports contacts out to half a unit at 1000
// units.) Many sweeps, so that the larger roundings, rarer than the common ones, turn up.
struct FarField {
    const char* name;
    // The field's corner lies at (corner, -corner) across x and z.
    float corner;
    float radius;
    // How far to the side of a corner the sweeps pass, at most.
    float side;
};

class FarFieldVertices : public ::testing::TestWithParam<FarField> {};

// How far beyond the radius, relative to it, a reported vertex contact may be: a few float
// steps of the squared distance (dimensionless).
constexpr double vertexContactSlack = 1e-5;

TEST_P(FarFieldVertices, TouchesOnlyWithinTheRadiusAndIsListed) {
    const FarField& far = GetParam();
    GridTerrain field;
    addHeightField(field, 16, 1.5f, far.corner, -far.corner,
                   [](int i, int j) { return 0.2f * static_cast<float>((i + 2 * j) % 3); });
    const Patch& patch = field.patch;
    const CollisionGrid grid(patch);
    PhysicsEngine engine;
    std::mt19937 random(20261224);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    std::vector<std::int32_t> candidates;
    int contacts = 0;
    constexpr int sweeps = 20000;
    for (int q = 0; q < sweeps; ++q) {
        const Triangle& aimed = *patch.getTriangle(
            static_cast<int>(random() % static_cast<unsigned>(patch.triangleCount())));
        const Vector3 corner = *aimed.getVertex(static_cast<int>(random() % 3));
        // A short drop past the corner, off to the side.
        const Vector3 side(far.side * signedUnit(random), 0.0f, far.side * signedUnit(random));
        const Vector3 start = corner + side + Vector3(0.0f, 0.3f, 0.0f);
        const Vector3 end =
            start + Vector3(0.05f * signedUnit(random), -0.6f, 0.05f * signedUnit(random));
        grid.candidates(start, end, far.radius, engine.getTolerance(), candidates);
        for (int i = 0; i < patch.triangleCount(); ++i) {
            const Triangle& t = *patch.getTriangle(i);
            for (int j = 0; j < 3; ++j) {
                const Vector3 v = *t.getVertex(j);
                if (engine.vertexTest(start, end, far.radius, v, t.getNormal()) == 1.0f) {
                    continue;
                }
                ++contacts;
                ASSERT_TRUE(std::binary_search(candidates.begin(), candidates.end(), i))
                    << "triangle " << i << " left out, its vertex " << v << " touched by " << start
                    << " -> " << end;
                // The exact closest approach of the segment to the vertex.
                const double d[3] = {double{end.x} - start.x, double{end.y} - start.y,
                                     double{end.z} - start.z};
                const double w[3] = {double{start.x} - v.x, double{start.y} - v.y,
                                     double{start.z} - v.z};
                const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const double t0 =
                    std::clamp(-(w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd, 0.0, 1.0);
                double closest = 0.0;
                for (int a = 0; a < 3; ++a) {
                    closest += (w[a] + t0 * d[a]) * (w[a] + t0 * d[a]);
                }
                ASSERT_LE(std::sqrt(closest), far.radius * (1.0 + vertexContactSlack))
                    << "vertex " << v << " touched by " << start << " -> " << end
                    << " though the ball passes it farther than its radius";
            }
        }
    }
    // The sweeps do touch corners.
    EXPECT_GT(contacts, sweeps / 20);
}

INSTANTIATE_TEST_SUITE_P(CollisionGrid, FarFieldVertices,
                         ::testing::Values(FarField{"at1000", 1000.0f, 0.1f, 0.2f},
                                           FarField{"at10000", 10000.0f, 0.1f, 0.2f},
                                           FarField{"at300WithASmallBall", 300.0f, 0.01f, 0.02f}),
                         [](const ::testing::TestParamInfo<FarField>& info) {
                             return std::string(info.param.name);
                         });

// The long slivers far out hold triangles whose frames are too tilted to bound: every
// query visits them, even one far away from all of them, so the comparisons on these
// terrains meet them.
TEST(CollisionGrid, FarSliversHaveTrianglesThatEveryQueryVisits) {
    const GridTerrain* slivers = nullptr;
    for (const auto& terrain : terrains()) {
        slivers = terrain->name == "far slivers" ? terrain.get() : slivers;
    }
    ASSERT_NE(slivers, nullptr);
    const CollisionGrid grid(slivers->patch);
    std::vector<CollisionGrid::Candidate> candidates;
    FeatureReach reach;
    grid.candidates({-9000.0f, 500.0f, -9000.0f}, {-9000.0f, 499.0f, -9000.0f}, 0.1f, 1e-5f,
                    candidates, reach);
    EXPECT_FALSE(candidates.empty());
    for (const CollisionGrid::Candidate& c : candidates) {
        EXPECT_TRUE(c.unbounded) << "triangle " << c.triangle;
        EXPECT_FALSE(slivers->patch.getTriangle(c.triangle)->isDegenerate());
    }
}

TEST(CollisionGrid, ListsFewTrianglesForABallNearTheTerrain) {
    const Patch& patch = terrains()[0]->patch;
    const CollisionGrid grid(patch);
    std::vector<std::int32_t> candidates;
    grid.candidates({0.1f, 0.5f, 0.2f}, {0.1f, -0.5f, 0.2f}, 0.1f, 1e-5f, candidates);
    EXPECT_FALSE(candidates.empty());
    EXPECT_LT(candidates.size(), 20u) << "of " << patch.triangleCount();
}

// A ball gliding over a tilted field, parallel to it: the box of its path overlaps the
// boxes of the triangles below, but at 0.3 above the plane it never comes within reach
// of one, and none is listed; at 0.05 above it touches, and they are.
TEST(CollisionGrid, ListsNoTriangleThatTheSweepNeverComesNear) {
    GridTerrain field;
    addHeightField(field, 6, 1.0f, 0.0f, 0.0f,
                   [](int i, int) { return 0.5f * static_cast<float>(i); });
    const CollisionGrid grid(field.patch);
    // The plane y = x / 2, its unit normal (-1, 2, 0) / sqrt(5).
    const Vector3 up = Vector3(-1.0f, 2.0f, 0.0f) * (1.0f / std::sqrt(5.0f));
    const Vector3 from(1.5f, 0.75f, 2.2f);
    const Vector3 to(4.5f, 2.25f, 3.1f);
    std::vector<std::int32_t> candidates;
    grid.candidates(from + 0.3f * up, to + 0.3f * up, 0.1f, 1e-5f, candidates);
    EXPECT_TRUE(candidates.empty());
    grid.candidates(from + 0.05f * up, to + 0.05f * up, 0.1f, 1e-5f, candidates);
    EXPECT_FALSE(candidates.empty());
}

TEST(CollisionGrid, ListsEveryTriangleForASweepThatIsNotFinite) {
    const Patch& patch = terrains()[1]->patch;
    const CollisionGrid grid(patch);
    std::vector<std::int32_t> candidates;
    const float nan = std::nanf("");
    grid.candidates({0.0f, nan, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.1f, 1e-5f, candidates);
    EXPECT_EQ(static_cast<int>(candidates.size()), patch.triangleCount());
    grid.candidates({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, HUGE_VALF, 1e-5f, candidates);
    EXPECT_EQ(static_cast<int>(candidates.size()), patch.triangleCount());
}

TEST(CollisionGrid, OfAnEmptyPatchListsNothing) {
    const Patch empty(0);
    const CollisionGrid grid(empty);
    std::vector<std::int32_t> candidates{7};
    grid.candidates({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.1f, 1e-5f, candidates);
    EXPECT_TRUE(candidates.empty());
}

}  // namespace

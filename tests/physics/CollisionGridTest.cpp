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
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

// A terrain for the grid: its triangles in one patch.
struct GridTerrain {
    std::string name;
    TriangleSet triangles;
    Patch patch{17};

    void add(Vector3 a, Vector3 b, Vector3 c) { patch.addTriangle(&triangles.add(a, b, c)); }
};

// An n x n grid of squares of the given width from (x0, z0), two triangles each, with the
// heights of a function.
template <typename Height>
void addHeightField(GridTerrain& terrain, int n, float width, float x0, float z0, Height height) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float xa = x0 + width * static_cast<float>(i);
            const float xb = x0 + width * static_cast<float>(i + 1);
            const float za = z0 + width * static_cast<float>(j);
            const float zb = z0 + width * static_cast<float>(j + 1);
            const Vector3 p00(xa, height(i, j), za);
            const Vector3 p10(xb, height(i + 1, j), za);
            const Vector3 p01(xa, height(i, j + 1), zb);
            const Vector3 p11(xb, height(i + 1, j + 1), zb);
            terrain.add(p00, p01, p10);
            terrain.add(p10, p01, p11);
        }
    }
}

const std::vector<std::unique_ptr<GridTerrain>>& terrains() {
    static std::vector<std::unique_ptr<GridTerrain>> all;
    if (!all.empty()) {
        return all;
    }
    // Rolling hills like the default terrain.
    auto hills = std::make_unique<GridTerrain>();
    hills->name = "hills";
    addHeightField(*hills, 8, 0.9f, -3.0f, -3.0f, [](int i, int j) {
        return 0.5f * std::sin(0.7f * static_cast<float>(i)) *
               std::cos(0.5f * static_cast<float>(j));
    });
    all.push_back(std::move(hills));

    // Steep spikes: every third corner three units up.
    auto spikes = std::make_unique<GridTerrain>();
    spikes->name = "spikes";
    addHeightField(*spikes, 7, 0.9f, 0.0f, 0.0f,
                   [](int i, int j) { return (i * 7 + j) % 3 == 0 ? 3.0f : 0.1f * i; });
    all.push_back(std::move(spikes));

    // Far from the origin, where the rounding of the squared distances is largest; with a
    // vertical wall, a face turned down, a needle and two degenerate triangles.
    auto far = std::make_unique<GridTerrain>();
    far->name = "far";
    addHeightField(*far, 6, 1.3f, 480.0f, -510.0f, [](int i, int j) {
        return 200.0f + 0.3f * static_cast<float>((i * 5 + j * 3) % 4);
    });
    far->add({481, 200, -505}, {481, 203, -505}, {482, 200, -505});
    far->add({484, 202, -508}, {485, 202, -508}, {484, 202, -507});
    far->add({483, 201, -506}, {483.001f, 201, -503}, {483.0005f, 201.0005f, -506});
    far->add({486, 200, -504}, {487, 201, -504}, {488, 202, -504});
    far->add({486, 200, -504}, {486, 200, -504}, {486, 200, -504});
    all.push_back(std::move(far));

    // Large triangles near the origin, where the frames' tilt (a few 1e-4 rad from their
    // arc cosines) moves points far more than rounding does: hills of 12-unit squares and
    // one triangle over a 45-unit square.
    auto wide = std::make_unique<GridTerrain>();
    wide->name = "wide";
    addHeightField(*wide, 4, 12.0f, -24.0f, -24.0f, [](int i, int j) {
        return 3.0f * std::sin(1.3f * static_cast<float>(i) + 0.4f * static_cast<float>(j));
    });
    wide->add({-22.5f, 0.0f, -22.5f}, {-22.5f, 0.1f, 22.5f}, {22.5f, -0.2f, -22.5f});
    all.push_back(std::move(wide));

    for (const auto& terrain : all) {
        terrain->triangles.linkNeighbours();
    }
    return all;
}

// Swept balls aimed at a triangle: from a point near the triangle (on it, near an edge or a
// corner, or a little beyond), at about the contact distance from its plane, along a
// random direction or straight at the plane, over lengths from zero to a few units.
struct Sweep {
    Vector3 start;
    Vector3 end;
    float radius;
};

Sweep aimedSweep(const Triangle& triangle, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    const float radii[] = {0.1f, 0.1f, 0.1f, 0.0f, 0.02f, 0.7f, -0.1f};
    const float radius = radii[random() % std::size(radii)];

    // A point of the triangle's plane, barycentric weights a little outside [0, 1].
    float u = 1.2f * unit(random) - 0.1f;
    float v = 1.2f * unit(random) - 0.1f;
    if (random() % 3 == 0) {
        u = std::round(u);  // a corner or an edge
    }
    const Vector3 a = *triangle.getVertex(0);
    const Vector3 b = *triangle.getVertex(1);
    const Vector3 c = *triangle.getVertex(2);
    const Vector3 onPlane = a + u * (b - a) + v * (c - a) - (u * v) * (b - a);

    // Height above the plane near the contact distance.
    const Vector3 normal = triangle.getNormal();
    const float height = std::fabs(radius) + 0.05f * signedUnit(random) +
                         (random() % 4 == 0 ? 0.5f * unit(random) : 0.0f);
    const Vector3 near = onPlane + height * normal;

    // Direction: random, straight into the plane, or grazing along it.
    Vector3 direction(signedUnit(random), signedUnit(random), signedUnit(random));
    switch (random() % 4) {
        case 0:
            direction = -1.0f * normal;
            break;
        case 1:
            direction = direction - direction.dot(normal) * normal;
            break;
        default:
            break;
    }
    const float lengths[] = {0.0f, 1e-4f, 0.01f, 0.1f, 0.5f, 3.0f};
    const float length = lengths[random() % std::size(lengths)];
    const float before = unit(random);
    const Vector3 start = near - (before * length) * direction;
    const Vector3 end = near + ((1.0f - before) * length) * direction;
    return {start, end, radius};
}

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
        if (engine.edgeTest(s.start, s.end, s.radius, t.getEdgeEnd(k), t.getFrame(k), n) != 1.0f) {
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

    PhysicsEngine grid;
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
                const float tGrid = grid.sweepPatch(start, end, radius, fan.patch, gridNormal);
                const float tBrute =
                    bruteForce.sweepPatch(start, end, radius, fan.patch, bruteNormal);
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

TEST(CollisionGrid, ListsFewTrianglesForABallNearTheTerrain) {
    const Patch& patch = terrains()[0]->patch;
    const CollisionGrid grid(patch);
    std::vector<std::int32_t> candidates;
    grid.candidates({0.1f, 0.5f, 0.2f}, {0.1f, -0.5f, 0.2f}, 0.1f, 1e-5f, candidates);
    EXPECT_FALSE(candidates.empty());
    EXPECT_LT(candidates.size(), 20u) << "of " << patch.triangleCount();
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

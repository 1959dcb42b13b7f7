// The load warnings counted against a reference written from geometry: a drop point has
// ground below when the vertical line through it meets an upward face below the drop
// height. The reference decides "inside" by areas (the three triangles that the point
// makes with the edges fill the triangle exactly when it is inside) and the height from
// the plane through V0 with the face's normal, not by the edge tests of the code.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "support/CaseName.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"
#include "world/TerrainWarnings.h"

namespace {

using Corners = std::array<Vector3, 3>;  // V0, V1, V2

constexpr int range = 20;
constexpr double dropHeight = 10.0;
// Points this close to an edge, relative to the coordinates, are left to the code's own
// margin (float rounding decides them); the reference judges only the others.
constexpr double borderlineRelative = 1e-5;

// World units: the heights of floats near 10, interpolated, agree to this.
constexpr double heightRounding = 1e-5;

struct Verdict {
    bool inside;
    bool borderline;
    double height;
};

double area(double ax, double az, double bx, double bz, double cx, double cz) {
    return std::fabs((bx - ax) * (cz - az) - (bz - az) * (cx - ax)) / 2.0;
}

// Whether the vertical line through (x, z) meets the triangle, and where.
Verdict meet(const Corners& t, double x, double z) {
    const Vector3& a = t[0];
    const Vector3& b = t[1];
    const Vector3& c = t[2];
    const double whole = area(a.x, a.z, b.x, b.z, c.x, c.z);
    const double parts = area(x, z, b.x, b.z, c.x, c.z) + area(a.x, a.z, x, z, c.x, c.z) +
                         area(a.x, a.z, b.x, b.z, x, z);
    double scale = 1.0;
    for (const Vector3& v : t) {
        scale = std::max({scale, std::fabs(double(v.x)), std::fabs(double(v.z))});
    }
    // The excess of the parts over the whole is about the distance outside times the
    // longest edge.
    double longest = 0.0;
    for (int k = 0; k < 3; ++k) {
        const Vector3& p = t[k];
        const Vector3& q = t[(k + 1) % 3];
        longest = std::max(longest, std::hypot(double(q.x) - p.x, double(q.z) - p.z));
    }
    const double excess = parts - whole;
    // Only the rounding of the sums in double: a point on an edge is inside.
    const double margin = 1e-12 * scale * longest;
    // The distance to the nearest edge, along its segment.
    double nearest = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const double px = t[k].x, pz = t[k].z;
        const double qx = t[(k + 1) % 3].x, qz = t[(k + 1) % 3].z;
        const double ex = qx - px, ez = qz - pz;
        const double length2 = ex * ex + ez * ez;
        const double s = length2 > 0.0 ? std::clamp(((x - px) * ex + (z - pz) * ez) / length2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(x - (px + s * ex), z - (pz + s * ez)));
    }
    // The normal (V1 - V0) x (V2 - V0) in double; the plane n . (p - V0) = 0 gives y.
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double height = ny != 0.0 ? a.y - (nx * (x - a.x) + nz * (z - a.z)) / ny : 0.0;
    return {excess <= margin, nearest <= borderlineRelative * scale, height};
}

bool facesUp(const Corners& t) {
    const double ux = double(t[1].x) - t[0].x, uz = double(t[1].z) - t[0].z;
    const double vx = double(t[2].x) - t[0].x, vz = double(t[2].z) - t[0].z;
    return uz * vx - ux * vz > 0.0;
}
bool facesDown(const Corners& t) {
    const double ux = double(t[1].x) - t[0].x, uz = double(t[1].z) - t[0].z;
    const double vx = double(t[2].x) - t[0].x, vz = double(t[2].z) - t[0].z;
    return uz * vx - ux * vz < 0.0;
}

struct Case {
    std::string name;
    std::function<std::vector<Corners>()> make;
    // The counts that the geometry of the case gives by hand: -1 leaves them to the
    // reference alone.
    int uncoveredByHand;
};

// An n x m grid of cells dx by dz from (x0, z0), two triangles each on the same
// diagonal as the terrain generator, faces up (or down when flipped).
std::vector<Corners> grid(int n, int m, double x0, double z0, double dx, double dz,
                          const std::function<double(double, double)>& height,
                          bool flipped = false) {
    std::vector<Corners> out;
    auto at = [&](int i, int j) {
        const double x = x0 + dx * i;
        const double z = z0 + dz * j;
        return Vector3(float(x), float(height(x, z)), float(z));
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            // a = (i, j), b = (i + 1, j), c = (i + 1, j + 1), d = (i, j + 1): V0 a, V1 d,
            // V2 b faces up (d - a along +z, b - a along +x).
            Corners first{at(i, j), at(i, j + 1), at(i + 1, j)};
            Corners second{at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)};
            if (flipped) {
                std::swap(first[1], first[2]);
                std::swap(second[1], second[2]);
            }
            out.push_back(first);
            out.push_back(second);
        }
    }
    return out;
}

double level(double, double) {
    return 0.0;
}

std::vector<Corners> randomSoup(unsigned seed, int count, double spread, double size) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-spread, spread);
    std::uniform_real_distribution<double> side(-size, size);
    std::uniform_real_distribution<double> height(-3.0, 13.0);
    std::vector<Corners> out;
    for (int k = 0; k < count; ++k) {
        const double cx = place(random), cz = place(random);
        Corners t;
        for (Vector3& v : t) {
            v = Vector3(float(cx + side(random)), float(height(random)), float(cz + side(random)));
        }
        out.push_back(t);
    }
    return out;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"level grid of unit cells on the drop points",
         [] { return grid(40, 40, -20, -20, 1, 1, level); }, 0},
        {"cells of 0.37 by 0.53 beyond the square",
         [] { return grid(120, 82, -22.1, -21.7, 0.37, 0.53, level); }, 0},
        {"rolling hills",
         [] {
             return grid(50, 49, -22.5, -22.05, 0.9, 0.9,
                         [](double x, double z) { return std::sin(0.3 * x) * std::cos(0.2 * z); });
         },
         0},
        {"moved to x from -10 to 30", [] { return grid(40, 40, -10, -20, 1, 1, level); },
         41 * 10},
        {"faces down", [] { return grid(40, 40, -20, -20, 1, 1, level, true); }, 41 * 41},
        {"plateau at 12", [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 12.0; }); },
         41 * 41},
        {"level at exactly 10", [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 10.0; }); },
         41 * 41},
        {"level just below 10",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 9.999999; }); }, 0},
        {"slope through 10 along x",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double x, double) { return x; }); },
         41 * 11},
        {"one triangle 1e30 across",
         [] {
             return std::vector<Corners>{
                 {Vector3(-1e30f, 0, -1e30f), Vector3(-1e30f, 0, 1e30f), Vector3(1e30f, 0, -1e30f)}};
         },
         0},
        {"tiny triangles between the drop points",
         [] { return grid(40, 40, -19.9995, -19.9995, 1e-4, 1e-4, level); }, 41 * 41},
        {"tiny grid around the origin",
         [] { return grid(20, 20, -1e-3, -1e-3, 1e-4, 1e-4, level); }, 41 * 41 - 1},
        {"upright walls along the axes",
         [] {
             std::vector<Corners> walls;
             for (int k = -20; k <= 20; ++k) {
                 const float f = float(k);
                 walls.push_back({Vector3(f, 0, -30), Vector3(f, 5, -30), Vector3(f, 0, 30)});
                 walls.push_back({Vector3(-30, 0, f), Vector3(30, 0, f), Vector3(-30, 5, f)});
             }
             return walls;
         },
         41 * 41},
        {"coincident and collinear corners",
         [] {
             return std::vector<Corners>{
                 {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)},
                 {Vector3(-30, 0, -30), Vector3(0, 0, 0), Vector3(30, 0, 30)}};
         },
         41 * 41},
        {"far from the origin", [] { return grid(40, 40, 5000, 5000, 1, 1, level); }, 41 * 41},
        {"random soup of small triangles", [] { return randomSoup(7, 4000, 24, 1.5); }, -1},
        {"random soup of large triangles", [] { return randomSoup(11, 60, 30, 25); }, -1},
    };
    return table;
}

class TerrainWarningsCases : public testing::TestWithParam<Case> {};

TEST_P(TerrainWarningsCases, CountsAgreeWithTheGeometry) {
    const std::vector<Corners> triangles = GetParam().make();
    TerrainWarnings warnings;
    std::size_t down = 0;
    std::size_t high = 0;
    for (const Corners& t : triangles) {
        warnings.addTriangle(t[0], t[1], t[2]);
        down += facesDown(t) ? 1 : 0;
        high += (t[0].y >= dropHeight || t[1].y >= dropHeight || t[2].y >= dropHeight) ? 1 : 0;
    }
    EXPECT_EQ(warnings.triangleCount(), triangles.size());
    EXPECT_EQ(warnings.downFacingCount(), down);
    EXPECT_EQ(warnings.highGroundCount(), high);

    int uncovered = 0;
    int judged = 0;
    for (int z = -range; z <= range; ++z) {
        for (int x = -range; x <= range; ++x) {
            bool ground = false;
            bool borderline = false;
            for (const Corners& t : triangles) {
                // Only triangles whose box in x and z holds the point can meet its line.
                const double slack = 1e-3 * (1.0 + std::fabs(double(t[0].x)) + std::fabs(double(t[0].z)));
                if (!facesUp(t) ||
                    x < std::min({t[0].x, t[1].x, t[2].x}) - slack ||
                    x > std::max({t[0].x, t[1].x, t[2].x}) + slack ||
                    z < std::min({t[0].z, t[1].z, t[2].z}) - slack ||
                    z > std::max({t[0].z, t[1].z, t[2].z}) + slack) {
                    continue;
                }
                const Verdict v = meet(t, x, z);
                if (v.inside && v.height < dropHeight) {
                    ground = true;
                }
                // Near an edge, or with the ground within rounding of the drop height.
                borderline = borderline || (v.borderline && v.height < dropHeight) ||
                             (v.inside && std::fabs(v.height - dropHeight) <= heightRounding);
            }
            uncovered += ground ? 0 : 1;
            if (!borderline) {
                ++judged;
                EXPECT_EQ(warnings.hasGroundBelow(x, z), ground) << "drop point " << x << ", " << z;
            }
        }
    }
    if (GetParam().uncoveredByHand < 0) {
        // Random corners put few drop points near an edge.
        EXPECT_GT(judged, 41 * 41 * 9 / 10) << "too few drop points away from every edge";
    } else {
        EXPECT_EQ(uncovered, GetParam().uncoveredByHand) << "the reference itself";
        EXPECT_EQ(warnings.uncoveredDropPointCount(), std::size_t(GetParam().uncoveredByHand));
    }
    EXPECT_EQ(warnings.dropPointCount(), 41u * 41u);
    // One line for each fault present, none otherwise.
    const std::size_t faults = (down > 0) + (high > 0) + (warnings.uncoveredDropPointCount() > 0);
    EXPECT_EQ(warnings.lines().size(), faults) << warnings;
}

INSTANTIATE_TEST_SUITE_P(Terrains, TerrainWarningsCases, testing::ValuesIn(cases()), CaseName());

TEST(TerrainWarnings, EachLineSaysTheCountAndWhatItMeans) {
    TerrainWarnings warnings;
    warnings.addTriangle(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2));  // down
    warnings.addTriangle(Vector3(0, 11, 0), Vector3(0, 11, 2), Vector3(2, 11, 0));  // high
    const std::vector<std::string> lines = warnings.lines();
    ASSERT_EQ(lines.size(), 3u) << warnings;
    EXPECT_EQ(lines[0],
              "1 of 2 triangles faces down (the normal (V1 - V0) x (V2 - V0) points below the "
              "horizontal): a ball from above passes through it");
    EXPECT_EQ(lines[1],
              "1 of 2 triangles reaches the drop height 10 or above: a ball dropped over it "
              "starts in or under the ground");
    EXPECT_EQ(lines[2],
              "1681 of 1681 drop points (whole x and z from -20 to 20, at height 10) have no "
              "ground below: a ball dropped there falls for ever");
    std::ostringstream text;
    text << warnings;
    EXPECT_EQ(text.str(),
              "TerrainWarnings(triangles 2, facing down 1, at or above the drop height 1, drop "
              "points without ground 1681 of 1681)");
}

// The default terrain has none of the faults; counted through its patches, as the program
// and the simulator count.
TEST(TerrainWarnings, TheDefaultTerrainHasNone) {
    const Terrain terrain(readMeshFile(TRUNDLEBALL_SOURCE_DIR "/data/testfile.txt",
                                       RecordCount::terrainFile));
    const TerrainWarnings warnings = TerrainWarnings::of(terrain.getPatches());
    EXPECT_EQ(warnings.triangleCount(), 4900u);
    EXPECT_TRUE(warnings.lines().empty()) << warnings;
}

}  // namespace

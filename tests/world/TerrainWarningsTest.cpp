// The load warnings counted against a reference written from geometry: a drop point has
// ground below when the vertical line through it meets an upward face below the drop
// height. The reference decides "inside" by areas (the three triangles that the point
// makes with the edges fill the triangle exactly when it is inside) and the height from
// the plane through V0 with the face's normal, not by the edge tests of the code. A hole is
// a drop point within the terrain's box in x and z that no triangle covers seen from above;
// high ground counts only where a triangle's box comes within the ball's radius of the
// drop square.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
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
// World units beyond the drop square within which a high triangle still counts: the
// ball's radius.
constexpr double squareReach = 20.1;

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
        const double s =
            length2 > 0.0 ? std::clamp(((x - px) * ex + (z - pz) * ez) / length2, 0.0, 1.0) : 0.0;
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
    int holesByHand = 0;
};

// An n x m grid of cells dx by dz from (x0, z0), two triangles each on the same
// diagonal as the terrain generator, faces up (or down when flipped).
std::vector<Corners> grid(int n, int m, double x0, double z0, double dx, double dz,
                          const std::function<double(double, double)>& height, bool flipped = false,
                          const std::function<bool(int, int)>& missing = nullptr) {
    std::vector<Corners> out;
    auto at = [&](int i, int j) {
        const double x = x0 + dx * i;
        const double z = z0 + dz * j;
        return Vector3(float(x), float(height(x, z)), float(z));
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            if (missing && missing(i, j)) {
                continue;  // a no-data cell
            }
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
        {"moved to x from -10 to 30", [] { return grid(40, 40, -10, -20, 1, 1, level); }, 41 * 10},
        {"faces down", [] { return grid(40, 40, -20, -20, 1, 1, level, true); }, 41 * 41},
        {"plateau at 12",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 12.0; }); }, 41 * 41},
        {"level at exactly 10",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 10.0; }); }, 41 * 41},
        {"level just below 10",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double, double) { return 9.999999; }); }, 0},
        {"slope through 10 along x",
         [] { return grid(40, 40, -20, -20, 1, 1, [](double x, double) { return x; }); }, 41 * 11},
        {"one triangle 1e30 across",
         [] {
             return std::vector<Corners>{{Vector3(-1e30f, 0, -1e30f), Vector3(-1e30f, 0, 1e30f),
                                          Vector3(1e30f, 0, -1e30f)}};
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
        // Cells 2 to 5 along x and 4 to 6 along z missing: the drop points strictly inside,
        // x 3 and 4 at z 5, have no ground; those on the rim lie on the cells around.
        {"level grid with a hole of 3 by 2 cells",
         [] {
             return grid(40, 40, -20, -20, 1, 1, level, false,
                         [](int i, int j) { return i >= 22 && i < 25 && j >= 24 && j < 26; });
         },
         2, 2},
        // A height map's no-data cells, every seventh along diagonal bands, on cells of
        // about 2 whose corners and edges miss the drop points.
        {"no-data cells on a coarse grid",
         [] {
             return grid(21, 21, -21.3, -21.6, 2.07, 2.09, level, false,
                         [](int i, int j) { return (i + 2 * j) % 7 == 0; });
         },
         -1, -1},
        // A hole and the terrain moved half off the square: 410 points beyond its edge,
        // the hole's one inside it.
        {"moved half off, with a hole",
         [] {
             return grid(40, 40, -10, -20, 1, 1, level, false,
                         [](int i, int j) { return i >= 14 && i < 16 && j >= 9 && j < 11; });
         },
         41 * 10 + 1, 1},
        // Tall ground far away does not matter to a drop; the same at the square's edge,
        // within the ball's radius, does.
        {"a mountain 2 km away",
         [] {
             std::vector<Corners> t = grid(40, 40, -20, -20, 1, 1, level);
             t.push_back({Vector3(2000, 0, 0), Vector3(2000, 900, 10), Vector3(2010, 0, 0)});
             return t;
         },
         0, 0},
        {"a wall just beyond the square's edge",
         [] {
             std::vector<Corners> t = grid(40, 40, -20, -20, 1, 1, level);
             t.push_back({Vector3(20.05f, 0, -5), Vector3(20.05f, 30, -5), Vector3(20.05f, 0, 5)});
             t.push_back({Vector3(-5, 0, -20.2f), Vector3(-5, 30, -20.2f), Vector3(5, 0, -20.2f)});
             return t;
         },
         0, 0},
        {"random soup of small triangles", [] { return randomSoup(7, 4000, 24, 1.5); }, -1, -1},
        {"random soup of large triangles", [] { return randomSoup(11, 60, 30, 25); }, -1, -1},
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
        const bool reaches = t[0].y >= dropHeight || t[1].y >= dropHeight || t[2].y >= dropHeight;
        const bool near = std::max({t[0].x, t[1].x, t[2].x}) >= -squareReach &&
                          std::min({t[0].x, t[1].x, t[2].x}) <= squareReach &&
                          std::max({t[0].z, t[1].z, t[2].z}) >= -squareReach &&
                          std::min({t[0].z, t[1].z, t[2].z}) <= squareReach;
        high += reaches && near ? 1 : 0;
    }
    int uncovered = 0;
    int judged = 0;
    // Per drop point, [z + range][x + range]: some triangle over it, and whether that is
    // left to rounding.
    std::vector<std::vector<bool>> underAnyAt(41, std::vector<bool>(41, false));
    std::vector<std::vector<bool>> nearAnEdgeAt(41, std::vector<bool>(41, false));
    for (int z = -range; z <= range; ++z) {
        for (int x = -range; x <= range; ++x) {
            bool ground = false;
            bool underAny = false;
            bool borderline = false;
            bool holeBorderline = false;
            for (const Corners& t : triangles) {
                // Only triangles whose box in x and z holds the point can meet its line.
                const double slack =
                    1e-3 * (1.0 + std::fabs(double(t[0].x)) + std::fabs(double(t[0].z)));
                if (!(facesUp(t) || facesDown(t)) ||
                    x < std::min({t[0].x, t[1].x, t[2].x}) - slack ||
                    x > std::max({t[0].x, t[1].x, t[2].x}) + slack ||
                    z < std::min({t[0].z, t[1].z, t[2].z}) - slack ||
                    z > std::max({t[0].z, t[1].z, t[2].z}) + slack) {
                    continue;
                }
                const Verdict v = meet(t, x, z);
                underAny = underAny || v.inside;
                holeBorderline = holeBorderline || v.borderline;
                if (!facesUp(t)) {
                    continue;
                }
                if (v.inside && v.height < dropHeight) {
                    ground = true;
                }
                // Near an edge, or with the ground within rounding of the drop height.
                borderline = borderline || (v.borderline && v.height < dropHeight) ||
                             (v.inside && std::fabs(v.height - dropHeight) <= heightRounding);
            }
            underAnyAt[z + range][x + range] = underAny;
            nearAnEdgeAt[z + range][x + range] = holeBorderline;
            uncovered += ground ? 0 : 1;
            if (!borderline) {
                ++judged;
                EXPECT_EQ(warnings.hasGroundBelow(x, z), ground) << "drop point " << x << ", " << z;
            }
        }
    }
    // A hole: nothing over it, and something over a drop point on each side of it along x
    // and along z. Judged where no point of its row or column is left to rounding.
    int holes = 0;
    for (int z = 0; z < 41; ++z) {
        for (int x = 0; x < 41; ++x) {
            bool left = false, right = false, below = false, above = false, unsure = false;
            for (int k = 0; k < 41; ++k) {
                left = left || (k < x && underAnyAt[z][k]);
                right = right || (k > x && underAnyAt[z][k]);
                below = below || (k < z && underAnyAt[k][x]);
                above = above || (k > z && underAnyAt[k][x]);
                unsure = unsure || nearAnEdgeAt[z][k] || nearAnEdgeAt[k][x];
            }
            const bool hole = !underAnyAt[z][x] && left && right && below && above;
            holes += hole ? 1 : 0;
            if (!unsure) {
                EXPECT_EQ(warnings.isHole(x - range, z - range), hole)
                    << "drop point " << x - range << ", " << z - range;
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
    if (GetParam().holesByHand >= 0) {
        EXPECT_EQ(holes, GetParam().holesByHand) << "the reference itself";
        EXPECT_EQ(warnings.holeCount(), std::size_t(GetParam().holesByHand));
    }
    EXPECT_EQ(warnings.dropPointCount(), 41u * 41u);
    // One line for each fault present, none otherwise.
    const std::size_t faults = (down > 0) + (high > 0) + (warnings.uncoveredDropPointCount() > 0);
    EXPECT_EQ(warnings.lines().size(), faults) << warnings;
}

INSTANTIATE_TEST_SUITE_P(Terrains, TerrainWarningsCases, testing::ValuesIn(cases()), CaseName());

TEST(TerrainWarnings, EachLineSaysTheCountAndWhatToDo) {
    // Both over the half of the square from (0, 0) to (2, 2) below its diagonal: the drop
    // points (2, 1), (1, 2) and (2, 2) lie under neither, but beyond the terrain's edge, not
    // in a hole of it.
    TerrainWarnings warnings;
    warnings.addTriangle(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2));     // down
    warnings.addTriangle(Vector3(0, 11, 0), Vector3(0, 11, 2), Vector3(2, 11, 0));  // high
    const std::vector<std::string> lines = warnings.lines();
    ASSERT_EQ(lines.size(), 3u) << warnings;
    EXPECT_EQ(lines[0],
              "1 of 2 triangles faces down (the normal (V1 - V0) x (V2 - V0) points below the "
              "horizontal): a ball from above passes through it");
    EXPECT_EQ(lines[1],
              "1 of 2 triangles reaches the drop height 10 or above over the drop square (x and "
              "z from -20 to 20): a ball dropped over it starts in or under the ground; "
              "terrain-convert --centre IN OUT puts the highest ground under the drop points at 8");
    EXPECT_EQ(lines[2],
              "1681 of 1681 drop points (whole x and z from -20 to 20, at height 10) have no "
              "ground below: a ball dropped there falls past the terrain and is dropped anew; "
              "the drop points are fixed, so move the terrain over them with terrain-convert "
              "--centre IN OUT");
    std::ostringstream text;
    text << warnings;
    EXPECT_EQ(text.str(),
              "TerrainWarnings(triangles 2, facing down 1, at or above the drop height over the "
              "drop square 1, drop points without ground 1681 of 1681, holes 0)");
}

// A triangle with a corner that is not a finite number is counted among the triangles (the
// "of N" of every line) though it faces nowhere and covers nothing.
TEST(TerrainWarnings, TrianglesWithANonFiniteCornerAreCounted) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    TerrainWarnings warnings;
    warnings.addTriangle(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2));  // down
    warnings.addTriangle(Vector3(0, 1, 0), Vector3(0, 1, 2), Vector3(2, 1, 0));  // up
    warnings.addTriangle(Vector3(nan, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2));
    warnings.addTriangle(Vector3(0, 0, 0), Vector3(2, inf, 0), Vector3(0, 0, 2));
    warnings.addTriangle(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, -inf));
    EXPECT_EQ(warnings.triangleCount(), 5u);
    EXPECT_EQ(warnings.downFacingCount(), 1u);
    const std::vector<std::string> lines = warnings.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("1 of 5 triangles faces down", 0), 0u) << lines[0];
}

// The slack that takes in a drop point a rounding outside the edges grows with the
// coordinates: in ground 5,000 wide, whose float corners are a quarter of a thousandth
// apart, a gap of 0.002 along x = 0 leaves every drop point ground; a gap of 0.02, ten
// times the rounding there, leaves the column of 41 drop points at x = 0 without.
TEST(TerrainWarnings, TheEdgeSlackGrowsWithTheCoordinates) {
    const struct {
        float halfWidth;
        float gap;
        std::size_t withoutGround;
    } cases[] = {
        {2500.0f, 0.002f, 0},
        {2500.0f, 0.02f, 41},
        {25.0f, 0.002f, 41},  // near the origin the same gap is no rounding
    };
    for (const auto& c : cases) {
        TerrainWarnings warnings;
        const float w = c.halfWidth;
        for (const float side : {-1.0f, 1.0f}) {
            // The ground from the gap's edge to the terrain's edge on this side, facing up.
            const float near = side * c.gap / 2.0f;
            const float far = side * w;
            const float x0 = std::min(near, far);
            const float x1 = std::max(near, far);
            warnings.addTriangle(Vector3(x0, 0, -w), Vector3(x0, 0, w), Vector3(x1, 0, -w));
            warnings.addTriangle(Vector3(x1, 0, w), Vector3(x1, 0, -w), Vector3(x0, 0, w));
        }
        EXPECT_EQ(warnings.downFacingCount(), 0u);
        EXPECT_EQ(warnings.uncoveredDropPointCount(), c.withoutGround)
            << "half width " << c.halfWidth << ", gap " << c.gap << ": " << warnings;
    }
}

// Unit cells over the square, level, with missing cells: a single cell's corners lie on the
// cells around it, so a hole needs two by two; (6, 6) lies inside the one from (5, 5) to
// (7, 7), and (-8, 1) inside a second one. Moved along x by 10, the terrain leaves 10
// columns of drop points beyond it (and its hole moves to (16, 6)). The line tells holes,
// which moving does not fill, from the points beyond the terrain.
TEST(TerrainWarnings, TheLineTellsHolesApart) {
    const auto cellsWithHoles = [](float dx, int holes) {
        TerrainWarnings warnings;
        for (int i = -20; i < 20; ++i) {
            for (int j = -20; j < 20; ++j) {
                const bool first = i >= 5 && i < 7 && j >= 5 && j < 7;
                const bool second = i >= -9 && i < -7 && j >= 0 && j < 2;
                if ((holes >= 1 && first) || (holes == 2 && second)) {
                    continue;
                }
                const float x = float(i) + dx, z = float(j);
                warnings.addTriangle(Vector3(x, 0, z), Vector3(x, 0, z + 1), Vector3(x + 1, 0, z));
                warnings.addTriangle(Vector3(x + 1, 0, z + 1), Vector3(x + 1, 0, z),
                                     Vector3(x, 0, z + 1));
            }
        }
        return warnings;
    };
    const std::string head = " (whole x and z from -20 to 20, at height 10) ";
    const std::string falls =
        " no ground below: a ball dropped there falls past the terrain "
        "and is dropped anew; ";
    const std::string move =
        "the drop points are fixed, so move the terrain over them with "
        "terrain-convert --centre IN OUT";
    const struct {
        float dx;
        int holes;
        std::size_t uncovered;
        std::string line;
    } table[] = {
        {0.0f, 1, 1,
         "1 of 1681 drop points" + head + "has" + falls +
             "it lies inside the terrain but under no triangle (a hole, e.g. a no-data "
             "cell): fill it in the terrain"},
        {0.0f, 2, 2,
         "2 of 1681 drop points" + head + "have" + falls +
             "all of them lie inside the terrain but under no triangle (holes, e.g. "
             "no-data cells): fill them in the terrain"},
        {10.0f, 1, 41 * 10 + 1,
         "411 of 1681 drop points" + head + "have" + falls + move +
             "; 1 of them lies inside the terrain but under no triangle (a hole, e.g. a "
             "no-data cell), which moving does not fill"},
        {10.0f, 0, 41 * 10, "410 of 1681 drop points" + head + "have" + falls + move},
    };
    for (const auto& c : table) {
        const TerrainWarnings warnings = cellsWithHoles(c.dx, c.holes);
        EXPECT_EQ(warnings.uncoveredDropPointCount(), c.uncovered) << warnings;
        ASSERT_EQ(warnings.lines().size(), 1u) << warnings;
        EXPECT_EQ(warnings.lines()[0], c.line);
    }
    EXPECT_TRUE(cellsWithHoles(0.0f, 1).isHole(6, 6));
    EXPECT_TRUE(cellsWithHoles(10.0f, 1).isHole(16, 6));
    EXPECT_FALSE(cellsWithHoles(10.0f, 1).isHole(-15, 6)) << "beyond the terrain's edge";
    EXPECT_FALSE(cellsWithHoles(0.0f, 1).isHole(5, 6)) << "on the rim: the cells around cover it";
}

// The default terrain has none of the faults; counted through its patches, as the program
// and the simulator count.
TEST(TerrainWarnings, TheDefaultTerrainHasNone) {
    const Terrain terrain(
        readMeshFile(TRUNDLEBALL_SOURCE_DIR "/data/testfile.txt", RecordCount::terrainFile));
    const TerrainWarnings warnings = TerrainWarnings::of(terrain.getPatches());
    EXPECT_EQ(warnings.triangleCount(), 4900u);
    EXPECT_TRUE(warnings.lines().empty()) << warnings;
}

}  // namespace

#include "world/TerrainWarnings.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "geometry/Triangle.h"
#include "physics/PhysicsConstants.h"
#include "world/Patch.h"

namespace {

// How far outside a triangle's edge, in x and z, a drop point still counts as covered:
// this many world units per unit of the largest coordinate involved. The corners are
// floats rounded from the file's decimals (a relative error of 6e-8 each), so a drop point
// on an edge that two triangles share may fall a rounding outside both; the margin takes
// it in. A ball, 0.1 across its radius, touches ground that close anyway.
constexpr double edgeSlackPerUnit = 1e-6;

// How far beyond the drop square, world units, a triangle still matters to a dropped ball:
// the ball's radius, as a ball dropped at the square's edge touches what lies that close.
constexpr double dropReach = 0.1;

struct PlanePoint {
    double x;
    double z;
};

// Twice the signed area of a, b, c in the xz plane: positive when they turn from +x
// towards +z.
double turn(PlanePoint a, PlanePoint b, PlanePoint c) {
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// "3 of 4900 triangles", "1 of 1 triangle".
std::string countOf(std::size_t count, std::size_t of, const char* one, const char* many) {
    return std::to_string(count) + " of " + std::to_string(of) + " " + (of == 1 ? one : many);
}

}  // namespace

std::size_t TerrainWarnings::dropPointsAcross() {
    return 2 * static_cast<std::size_t>(respawnRange) + 1;
}

std::size_t TerrainWarnings::dropPointIndex(int x, int z) const {
    return static_cast<std::size_t>(z + respawnRange) * dropPointsAcross() +
           static_cast<std::size_t>(x + respawnRange);
}

TerrainWarnings TerrainWarnings::of(const std::vector<Patch>& patches) {
    TerrainWarnings warnings;
    for (const Patch& patch : patches) {
        for (std::int32_t i = 0; i < patch.triangleCount(); ++i) {
            const Triangle* t = patch.getTriangle(i);
            warnings.addTriangle(*t->getVertex(0), *t->getVertex(1), *t->getVertex(2));
        }
    }
    return warnings;
}

void TerrainWarnings::addTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    ++triangles;
    const float height = static_cast<float>(respawnHeight);
    if ((v0.y >= height || v1.y >= height || v2.y >= height) && overDropSquare(v0, v1, v2)) {
        ++highGround;
    }
    for (const Vector3* v : {&v0, &v1, &v2}) {
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) {
            return;
        }
    }
    const PlanePoint a{v0.x, v0.z};
    const PlanePoint b{v1.x, v1.z};
    const PlanePoint c{v2.x, v2.z};
    // The face points up when V0, V1, V2 turn from +z towards +x seen from above, that
    // is when the y of (V1 - V0) x (V2 - V0) is positive. In double, the products of
    // float differences lose nothing that decides the sign of a triangle of any size.
    const double area = turn(a, b, c);  // the normal's y, negated
    const bool facingDown = area > 0.0;
    if (facingDown) {
        ++downFacing;
    } else if (!(area < 0.0)) {
        return;  // upright, or no triangle at all: covers no point from above
    }

    const double scale = std::max({std::fabs(a.x), std::fabs(a.z), std::fabs(b.x), std::fabs(b.z),
                                   std::fabs(c.x), std::fabs(c.z), 1.0});
    const double slack = edgeSlackPerUnit * scale;
    const double range = respawnRange;
    const double xLow = std::max(-range, std::ceil(std::min({a.x, b.x, c.x}) - slack));
    const double xHigh = std::min(range, std::floor(std::max({a.x, b.x, c.x}) + slack));
    const double zLow = std::max(-range, std::ceil(std::min({a.z, b.z, c.z}) - slack));
    const double zHigh = std::min(range, std::floor(std::max({a.z, b.z, c.z}) + slack));
    if (xLow > xHigh || zLow > zHigh) {
        return;
    }
    // An edge from p to q keeps the triangle on its right (area < 0; the weights turned
    // over for a face down); a point is inside when it is no further than the slack to the
    // left of each edge.
    const double side = facingDown ? -1.0 : 1.0;
    const double lengthAB = std::hypot(b.x - a.x, b.z - a.z);
    const double lengthBC = std::hypot(c.x - b.x, c.z - b.z);
    const double lengthCA = std::hypot(a.x - c.x, a.z - c.z);
    for (int z = static_cast<int>(zLow); z <= static_cast<int>(zHigh); ++z) {
        for (int x = static_cast<int>(xLow); x <= static_cast<int>(xHigh); ++x) {
            const std::size_t index = dropPointIndex(x, z);
            if (underTriangle[index] && (facingDown || covered[index])) {
                continue;  // nothing this triangle can add
            }
            const PlanePoint p{static_cast<double>(x), static_cast<double>(z)};
            const double wC = turn(a, b, p);  // weight of c, times the area
            const double wA = turn(b, c, p);
            const double wB = turn(c, a, p);
            if (side * wC > slack * lengthAB || side * wA > slack * lengthBC ||
                side * wB > slack * lengthCA) {
                continue;
            }
            underTriangle[index] = true;
            if (facingDown) {
                continue;
            }
            const double groundHeight = (wA * v0.y + wB * v1.y + wC * v2.y) / area;
            if (groundHeight < respawnHeight) {
                covered[index] = true;
            }
        }
    }
}

bool TerrainWarnings::overDropSquare(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double reach = respawnRange + dropReach;
    for (const int i : {0, 2}) {
        // A corner that is not a number puts the triangle nowhere (its box is not one).
        if (std::isnan(v0[i]) || std::isnan(v1[i]) || std::isnan(v2[i])) {
            return false;
        }
        const double low = std::min({v0[i], v1[i], v2[i]});
        const double high = std::max({v0[i], v1[i], v2[i]});
        if (high < -reach || low > reach) {
            return false;
        }
    }
    return true;
}

bool TerrainWarnings::isHole(int x, int z) const {
    if (underTriangle[dropPointIndex(x, z)]) {
        return false;
    }
    // Some drop point under a triangle on each side of it, along its row and its column.
    const auto underAny = [&](int x0, int x1, int z0, int z1) {
        for (int zi = z0; zi <= z1; ++zi) {
            for (int xi = x0; xi <= x1; ++xi) {
                if (underTriangle[dropPointIndex(xi, zi)]) {
                    return true;
                }
            }
        }
        return false;
    };
    const int r = respawnRange;
    return underAny(-r, x - 1, z, z) && underAny(x + 1, r, z, z) && underAny(x, x, -r, z - 1) &&
           underAny(x, x, z + 1, r);
}

std::size_t TerrainWarnings::holeCount() const {
    std::size_t holes = 0;
    for (int z = -respawnRange; z <= respawnRange; ++z) {
        for (int x = -respawnRange; x <= respawnRange; ++x) {
            holes += isHole(x, z) ? 1 : 0;
        }
    }
    return holes;
}

std::size_t TerrainWarnings::uncoveredDropPointCount() const {
    return static_cast<std::size_t>(std::count(covered.begin(), covered.end(), false));
}

bool TerrainWarnings::hasGroundBelow(int x, int z) const {
    return covered[dropPointIndex(x, z)];
}

std::vector<std::string> TerrainWarnings::lines() const {
    const std::string height = std::to_string(static_cast<int>(respawnHeight));
    const std::string range = std::to_string(respawnRange);
    std::vector<std::string> text;
    if (downFacing > 0) {
        text.push_back(countOf(downFacing, triangles, "triangle", "triangles") +
                       (downFacing == 1 ? " faces" : " face") +
                       " down (the normal (V1 - V0) x (V2 - V0) points below the horizontal): a "
                       "ball from above passes through " +
                       (downFacing == 1 ? "it" : "them"));
    }
    if (highGround > 0) {
        text.push_back(countOf(highGround, triangles, "triangle", "triangles") +
                       (highGround == 1 ? " reaches" : " reach") + " the drop height " + height +
                       " or above over the drop square (x and z from -" + range + " to " + range +
                       "): a ball dropped over " + (highGround == 1 ? "it" : "them") +
                       " starts in or under the ground; terrain-convert --centre IN OUT puts "
                       "the highest ground under the drop points at 8");
    }
    const std::size_t uncovered = uncoveredDropPointCount();
    if (uncovered > 0) {
        // Moving the terrain helps the points beyond its edge, not the holes inside it.
        const std::size_t holes = holeCount();
        const bool one = uncovered == 1;
        std::string line = countOf(uncovered, dropPointCount(), "drop point", "drop points") +
                           " (whole x and z from -" + range + " to " + range + ", at height " +
                           height + ") " + (one ? "has" : "have") +
                           " no ground below: a ball dropped there falls past the terrain and "
                           "is dropped anew";
        const std::string move = "; the drop points are fixed, so move the terrain over " +
                                 std::string(one ? "it" : "them") +
                                 " with terrain-convert --centre IN OUT";
        const std::string inside =
            " inside the terrain but under no triangle (" +
            std::string(holes == 1 ? "a hole, e.g. a no-data cell" : "holes, e.g. no-data cells") +
            ")";
        if (holes == 0) {
            line += move;
        } else if (holes == uncovered) {
            line += std::string(one ? "; it lies" : "; all of them lie") + inside + ": fill " +
                    (one ? "it" : "them") + " in the terrain";
        } else {
            line += move + "; " + std::to_string(holes) + " of them " +
                    (holes == 1 ? "lies" : "lie") + inside + ", which moving does not fill";
        }
        text.push_back(line);
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const TerrainWarnings& warnings) {
    return out << "TerrainWarnings(triangles " << warnings.triangleCount() << ", facing down "
               << warnings.downFacingCount()
               << ", at or above the drop height over the drop square "
               << warnings.highGroundCount() << ", drop points without ground "
               << warnings.uncoveredDropPointCount() << " of " << warnings.dropPointCount()
               << ", holes " << warnings.holeCount() << ")";
}

#include "TerrainPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/PhysicsConstants.h"

namespace {

// Twice the signed area of a, b, c seen from above, positive where (b - a) x (c - a)
// points up (+y): the y of that cross product.
double upTurn(const Point3d& a, const Point3d& b, const Point3d& c) {
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

}  // namespace

std::optional<double> highestGroundUnderDropPoints(const std::vector<SourceFace>& faces,
                                                   double moveX, double moveZ) {
    std::optional<double> highest;
    const double range = respawnRange;
    for (const SourceFace& source : faces) {
        // Moved one triangle at a time: the terrain may be far too large to copy.
        SourceFace f = source;
        for (Point3d* v : {&f.v0, &f.v1, &f.v2}) {
            v->x += moveX;
            v->z += moveZ;
        }
        const double area = upTurn(f.v0, f.v1, f.v2);
        if (!(area > 0.0)) {
            continue;  // faces down, or has no area seen from above: no ground
        }
        const double xLow = std::max(-range, std::ceil(std::min({f.v0.x, f.v1.x, f.v2.x})));
        const double xHigh = std::min(range, std::floor(std::max({f.v0.x, f.v1.x, f.v2.x})));
        const double zLow = std::max(-range, std::ceil(std::min({f.v0.z, f.v1.z, f.v2.z})));
        const double zHigh = std::min(range, std::floor(std::max({f.v0.z, f.v1.z, f.v2.z})));
        for (double x = xLow; x <= xHigh; ++x) {
            for (double z = zLow; z <= zHigh; ++z) {
                const Point3d p{x, 0.0, z};
                // The point's share of each corner: the area of the triangle it makes with
                // the other two; all three not negative where it lies inside or on the edge.
                const double w0 = upTurn(p, f.v1, f.v2);
                const double w1 = upTurn(f.v0, p, f.v2);
                const double w2 = upTurn(f.v0, f.v1, p);
                if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) {
                    continue;
                }
                const double height = (w0 * f.v0.y + w1 * f.v1.y + w2 * f.v2.y) / (w0 + w1 + w2);
                highest = std::max(highest.value_or(height), height);
            }
        }
    }
    return highest;
}

TerrainMove centringMove(const std::vector<SourceFace>& faces) {
    double low[3] = {std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[3] = {-low[0], -low[1], -low[2]};
    for (const SourceFace& f : faces) {
        for (const Point3d* v : {&f.v0, &f.v1, &f.v2}) {
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], (*v)[i]);
                high[i] = std::max(high[i], (*v)[i]);
            }
        }
    }
    TerrainMove move;
    move.x = -(low[0] / 2.0 + high[0] / 2.0);
    move.z = -(low[2] / 2.0 + high[2] / 2.0);
    const double ground = highestGroundUnderDropPoints(faces, move.x, move.z).value_or(high[1]);
    move.y = (static_cast<double>(respawnHeight) - dropClearance) - ground;
    return move;
}

void moveTerrain(std::vector<SourceFace>& faces, const TerrainMove& move) {
    for (SourceFace& f : faces) {
        for (Point3d* v : {&f.v0, &f.v1, &f.v2}) {
            v->x += move.x;
            v->y += move.y;
            v->z += move.z;
        }
    }
}

#include "physics/TerrainBounds.h"

#include <algorithm>
#include <cmath>

#include "world/Patch.h"

TerrainBounds TerrainBounds::of(const Patch* patches, std::size_t count) {
    TerrainBounds bounds;
    bool any = false;
    for (std::size_t p = 0; p < count; ++p) {
        const Patch& patch = patches[p];
        if (patch.triangleCount() == 0) {
            continue;
        }
        const Vector3 low = patch.getBoxMin();
        const Vector3 high = patch.getBoxMax();
        for (int i = 0; i < 3; ++i) {
            // A box that is not a number somewhere (a corner read as one) bounds nothing
            // that can be relied on.
            if (std::isnan(low[i]) || std::isnan(high[i])) {
                return TerrainBounds{};
            }
        }
        if (!any) {
            bounds.boxMin = low;
            bounds.boxMax = high;
            any = true;
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            bounds.boxMin[i] = std::min(bounds.boxMin[i], low[i]);
            bounds.boxMax[i] = std::max(bounds.boxMax[i], high[i]);
        }
    }
    bounds.known = any;
    return bounds;
}

bool TerrainBounds::leftForEver(Vector3 position, Vector3 velocity, float radius,
                                float tolerance) const {
    if (!known) {
        return false;
    }
    // In double, so that neither the sums nor an infinite box side round a margin away;
    // a ball or velocity that is not a number compares false everywhere and stays.
    const double r = radius;
    const double tol = tolerance;
    // Below: y only falls from here (a velocity that does not point up, and gravity).
    if (static_cast<double>(position.y) + r < static_cast<double>(boxMin.y) - tol &&
        velocity.y <= 0.0f) {
        return true;
    }
    // Beside, in x or in z: the horizontal velocity stays as it is in free flight.
    for (const int i : {0, 2}) {
        const double centre = position[i];
        if (centre - r > static_cast<double>(boxMax[i]) + tol && velocity[i] >= 0.0f) {
            return true;
        }
        if (centre + r < static_cast<double>(boxMin[i]) - tol && velocity[i] <= 0.0f) {
            return true;
        }
    }
    return false;
}

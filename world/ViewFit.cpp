#include "world/ViewFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A box in double precision: terrains far from the origin have coordinates in the
// millions, where float sums would round away the leash's few units.
struct Extent {
    double lo[3] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};

    void add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    bool empty() const { return !(lo[0] <= hi[0]); }
};

constexpr double pi = std::numbers::pi;

}  // namespace

ViewFit ViewFit::fromBoxes(const std::vector<std::array<Vector3, 2>>& boxes, Vector3 ballStart,
                           double dropHalfWidth, double dropHeight) {
    Extent terrain;
    for (const auto& box : boxes) {
        if (box[0].isFinite() && box[1].isFinite()) {
            terrain.add(box[0].x, box[0].y, box[0].z);
            terrain.add(box[1].x, box[1].y, box[1].z);
        }
    }

    // The camera starts on the drop square's near side of the ball's first position, at a
    // distance that grows with the terrain's horizontal extent up to longestStandoff.
    const double bx = ballStart.x, by = ballStart.y, bz = ballStart.z;
    const double extent =
        terrain.empty() ? 0.0
                        : std::max(terrain.hi[0] - terrain.lo[0], terrain.hi[2] - terrain.lo[2]);
    const double standoff = std::clamp(0.25 * extent, shortestStandoff, longestStandoff);
    const double cx = bx;
    const double cz = bz - standoff;
    // Raised above the highest ground near it: the patch boxes that meet the rectangle from
    // the camera to the ball, widened by nearGroundReach.
    const double x0 = std::min(cx, bx) - nearGroundReach, x1 = std::max(cx, bx) + nearGroundReach;
    const double z0 = std::min(cz, bz) - nearGroundReach, z1 = std::max(cz, bz) + nearGroundReach;
    double groundTop = -std::numeric_limits<double>::infinity();
    for (const auto& box : boxes) {
        if (box[0].isFinite() && box[1].isFinite() && box[0].x <= x1 && box[1].x >= x0 &&
            box[0].z <= z1 && box[1].z >= z0) {
            groundTop = std::max(groundTop, static_cast<double>(box[1].y));
        }
    }
    const double cy = std::max(by + startRise * standoff, groundTop + groundClearance);

    ViewFit fit;
    fit.cameraStart = leash(
        Vector3(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz)), ballStart);

    // Every place the camera can be while the ball is over the terrain, over the drop
    // square or at its start: within farthestBall of them. Any two points of that box are
    // at most its diagonal apart, so the terrain is in view from every one of them.
    Extent reach = terrain;
    reach.add(-dropHalfWidth, dropHeight, -dropHalfWidth);
    reach.add(dropHalfWidth, dropHeight, dropHalfWidth);
    reach.add(bx, by, bz);
    reach.add(fit.cameraStart.x, fit.cameraStart.y, fit.cameraStart.z);
    double diagonal2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double side = reach.hi[i] - reach.lo[i] + 2.0 * farthestBall;
        diagonal2 += side * side;
    }
    fit.farPlane = farMargin * std::sqrt(diagonal2);
    fit.nearPlane = std::min(maximumNearPlane, fit.farPlane / depthRatio);
    return fit;
}

Vector3 ViewFit::leash(Vector3 camera, Vector3 ball) {
    if (!camera.isFinite() || !ball.isFinite()) {
        return camera;
    }
    const double dx = static_cast<double>(camera.x) - ball.x;
    const double dy = static_cast<double>(camera.y) - ball.y;
    const double dz = static_cast<double>(camera.z) - ball.z;
    const double across = std::sqrt(dx * dx + dz * dz);
    const double distance = std::sqrt(across * across + dy * dy);
    const double lowest = std::sin(lowestElevationDegrees * pi / 180.0);
    if (distance >= closestBall && distance <= farthestBall && dy >= lowest * distance) {
        return camera;
    }
    const double wanted = std::clamp(distance, closestBall, farthestBall);
    // The same bearing from the ball, raised to the lowest elevation if below it; a camera
    // right above or at the ball stays (or goes) right above it.
    double up = 1.0, out = 0.0;
    if (across > 0.0) {
        up = std::max(dy / distance, lowest);
        out = std::sqrt(1.0 - up * up) / across;
    }
    return Vector3(static_cast<float>(ball.x + wanted * out * dx),
                   static_cast<float>(ball.y + wanted * up),
                   static_cast<float>(ball.z + wanted * out * dz));
}

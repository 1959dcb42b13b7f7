#pragma once

#include <array>
#include <vector>

#include "math/Vector3.h"

// How the window looks at a terrain named on the command line: the depth range of the
// perspective, where the camera starts, and the leash that keeps the camera within sight
// of the ball. Plain arithmetic on the patches' boxes, with no graphics calls; the world
// and the window apply it. Lengths are world units.
//
// The window shows a field of view of 45 degrees over its height (400 pixels by default),
// so an object of size s at distance d spans about s * 483 / d pixels; the ball, of
// diameter 0.2, spans 6 pixels at 16 units.
struct ViewFit {
    // The camera is kept no nearer the ball's centre than this: with the near plane at
    // most maximumNearPlane, the ball's nearest point (radius 0.1) stays 0.9 beyond it.
    static constexpr double closestBall = 2.0;
    // ... and no farther than this, where the ball still spans about 6 pixels of a
    // 400-pixel-high window (its tessellated outline, lit, fills some 4 of them with its
    // greys), and the ground around it fills the picture.
    static constexpr double farthestBall = 16.0;
    // The near plane lies no farther out than the default view's, 1 unit, which the leash
    // keeps well in front of the ball (see closestBall).
    static constexpr double maximumNearPlane = 1.0;
    // Far over near, where the terrain allows: a 24-bit depth buffer then tells apart two
    // surfaces at the far plane that are 1e4 / 2^24, 0.06 %, of its distance apart. On a
    // terrain whose far plane lies beyond 1e4 units the near plane stays at
    // maximumNearPlane (the ball comes first) and the ratio grows with the terrain.
    static constexpr double depthRatio = 1.0e4;
    // The far plane lies this factor beyond the farthest point that can be in view, so
    // that the rounding of the projection never cuts the farthest ground.
    static constexpr double farMargin = 1.05;
    // The camera starts this far from the ball's first position, horizontally towards -z
    // (the drop square's near side): a quarter of the terrain's horizontal extent, within
    // these bounds, so that a small terrain is seen whole and a large one around the ball.
    static constexpr double shortestStandoff = 4.0;
    static constexpr double longestStandoff = 12.0;
    // ... and 0.6 times as far above it (it looks down at 31 degrees, just above
    // lowestElevationDegrees), and at least groundClearance above the highest patch box
    // near the camera and the ball.
    static constexpr double startRise = 0.6;
    static constexpr double groundClearance = 2.0;
    // The leash keeps the camera at least this many degrees above the ball's horizon: a
    // camera dragged behind a ball that rolls down a slope would otherwise sink to the
    // slope and see the ground edge on. Looking down 30 degrees, more than the 22.5 degrees
    // of half the field of view, the picture holds no horizon on level ground.
    static constexpr double lowestElevationDegrees = 30.0;
    // The patch boxes that count as near: those whose x-z extent meets the rectangle from
    // the camera's start to the ball's first position, widened by this much.
    static constexpr double nearGroundReach = 4.0;

    double nearPlane = 1.0;
    double farPlane = 100.0;
    Vector3 cameraStart;

    // The fit for a terrain of the given patch boxes (each {min, max}; boxes with a
    // coordinate that is not finite are left out), a ball that starts at
    // ballStart and is dropped anew over the square |x|, |z| <= dropHalfWidth at
    // dropHeight. The far plane holds every box seen from any point within farthestBall
    // of the terrain, the drop square or the ball's start, where the leash keeps the camera
    // while the ball stays there.
    static ViewFit fromBoxes(const std::vector<std::array<Vector3, 2>>& boxes, Vector3 ballStart,
                             double dropHalfWidth, double dropHeight);

    // The camera brought within sight of the ball: its distance from the ball clamped to
    // closestBall .. farthestBall, its elevation above the ball's horizon raised to
    // lowestElevationDegrees if lower, on the same bearing from the ball. Unchanged when it
    // already is within sight, or when either point is not finite. A camera right above or
    // below the ball, or at it, goes (or stays) right above it.
    static Vector3 leash(Vector3 camera, Vector3 ball);
};

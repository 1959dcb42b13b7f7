#include "physics/TriangleBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/SearchErrorBounds.h"

using searchError::frameErrorOf;
using searchError::frameSafety;
using searchError::longestEdge;
using searchError::sliverFactorOf;

namespace {

// Triangles with a longer edge than this many inradii are unbounded.
constexpr double largestBoundedSliverFactor = 1000.0;

// Triangles whose frames are tilted by more than this (rad) are unbounded.
constexpr double largestBoundedFrameTilt = 0.05;

// The unit vector in the plane of v across its longest edge, pointing away from the third
// vertex; 0 for a triangle without area or with a coordinate that is not finite.
void sideAcrossLongestEdge(const Vector3 (&v)[3], double (&side)[3]) {
    int longest = 0;
    double longestSquared = -1.0;
    for (int k = 0; k < 3; ++k) {
        const Vector3& from = v[Triangle::edgeStartVertex[k]];
        const Vector3& to = v[Triangle::edgeEndVertex[k]];
        const double e[3] = {double{to.x} - from.x, double{to.y} - from.y, double{to.z} - from.z};
        const double squared = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        if (squared > longestSquared) {
            longest = k;
            longestSquared = squared;
        }
    }
    const Vector3& from = v[Triangle::edgeStartVertex[longest]];
    const Vector3& to = v[Triangle::edgeEndVertex[longest]];
    const Vector3& third = v[Triangle::edgeThirdVertex[longest]];
    const double e[3] = {double{to.x} - from.x, double{to.y} - from.y, double{to.z} - from.z};
    const double w[3] = {double{third.x} - from.x, double{third.y} - from.y,
                         double{third.z} - from.z};
    const double along = (w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / longestSquared;
    double out[3];
    double squared = 0.0;
    for (int a = 0; a < 3; ++a) {
        out[a] = along * e[a] - w[a];
        squared += out[a] * out[a];
    }
    const double length = std::sqrt(squared);
    for (int a = 0; a < 3; ++a) {
        side[a] = out[a] / length;
    }
    if (!std::isfinite(side[0] + side[1] + side[2])) {
        side[0] = side[1] = side[2] = 0.0;
    }
}

}  // namespace

TriangleBox TriangleBox::of(const Triangle& triangle, std::int32_t index) {
    const Vector3 v[3] = {*triangle.getVertex(0), *triangle.getVertex(1), *triangle.getVertex(2)};
    TriangleBox box;
    box.index = index;
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = std::min({v[0][a], v[1][a], v[2][a]});
        box.hi[a] = std::max({v[0][a], v[1][a], v[2][a]});
    }
    const bool finite = v[0].isFinite() && v[1].isFinite() && v[2].isFinite();
    const double sliver = finite ? sliverFactorOf(v[0], v[1], v[2]) : HUGE_VAL;
    double tilt = 0.0;
    const bool framesMeasured = finite && !triangle.isDegenerate() &&
                                triangle.getDefect() == TriangleDefect::none &&
                                frameErrorOf(triangle, tilt);
    box.unbounded = !(sliver <= largestBoundedSliverFactor) || !framesMeasured ||
                    !(tilt <= largestBoundedFrameTilt);
    double frameSlack = 0.0;
    double frameTilt = 0.0;
    if (!box.unbounded) {
        const double nearby = longestEdge(v[0], v[1], v[2]);
        frameSlack = frameSafety * tilt * nearby;
        frameTilt = frameSafety * tilt;
    }
    // Factors too large for their byte leave the triangle to every query.
    box.unbounded = box.unbounded || !BoundCode::fits(sliver) || !BoundCode::fits(frameSlack) ||
                    !BoundCode::fits(frameTilt);
    box.sliverFactor = box.unbounded ? 0 : BoundCode::of(sliver);
    box.frameSlack = box.unbounded ? 0 : BoundCode::of(frameSlack);
    box.frameTilt = box.unbounded ? 0 : BoundCode::of(frameTilt);

    const Vector3 n = triangle.getNormal();
    quantizeDirection({n.x, n.y, n.z}, box.normal);
    // The half-space across the longest edge: the part of the third vertex's offset
    // from the edge that is square to it, turned outwards and made unit length.
    double side[3];
    sideAcrossLongestEdge(v, side);
    quantizeDirection(side, box.side);
    // The band along the normal that holds the triangle, its vertices' extremes, and
    // the half-space across the side; kept as floats rounded outwards.
    double planeLo = HUGE_VAL;
    double planeHi = -HUGE_VAL;
    double sideHi = -HUGE_VAL;
    for (const Vector3& corner : v) {
        const double c[3] = {corner.x, corner.y, corner.z};
        planeLo = std::min(planeLo, alongDirection(box.normal, c));
        planeHi = std::max(planeHi, alongDirection(box.normal, c));
        sideHi = std::max(sideHi, alongDirection(box.side, c));
    }
    box.planeLo = floatAtMost(planeLo);
    box.planeHi = floatAtLeast(planeHi);
    box.sideHi = floatAtLeast(sideHi);
    return box;
}

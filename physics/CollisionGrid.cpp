#include "physics/CollisionGrid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "geometry/Triangle.h"
#include "math/AffineMatrix.h"
#include "world/Patch.h"

// Why skipping a triangle never changes a result
// ----------------------------------------------
// sweepPatch keeps tBest (starting at 1) and a normal, and a triangle can change them only
// through a test that returns a time below 1: a face blends only when it reports a
// contact (tf < 1), and a face, vertex or edge replaces the best only when strictly
// earlier than tBest <= 1. A triangle whose seven tests all return 1 therefore changes
// nothing, wherever it stands in the list, and leaving it out is exact. The triangles that
// are visited keep their list order, so ties and the order of blending are as before.
//
// Which triangles can return a time below 1
// -----------------------------------------
// In exact arithmetic each test reports a contact only at a centre position on the
// segment that lies within |radius| of the triangle: the vertex test at |radius| from a
// vertex, the edge test at |radius| from the edge's line with the foot on the edge, the
// face test at height radius above (or, for a negative radius, below) a point of the
// triangle, or closer than the radius above it when already touching at the start. Every
// test works on offsets from a vertex of the triangle, never on world coordinates: the
// vertex test on the start's offset from the vertex, the face test on heights measured from
// V0 along the normal, and the face and edge tests put the ball's offsets from the frame's
// origin (the start of its edge) into the frame. So every rounding is of the size of those
// offsets, wherever the terrain lies. Four effects widen the exact reach in floats, and the
// bounds below cover each with room to spare:
// - Linear errors of the face and edge tests, at most linearErrorPerUnit times the local
//   scale Q: the largest distance of the segment's ends from the vertices of a triangle
//   that reports a contact. The offsets, the frame's rotation applied to them, the heights,
//   the contact point and the inside checks each round by a few float units (2^-24) of
//   values below 2 Q: below 30 units of Q, 2e-6 Q, in all. A contact lies within the
//   longest edge E and the growth G (below) of every vertex of its triangle, and the
//   segment's ends within its length L of the contact, so Q <= L + E + G. G grows with Q
//   by a few hundredths of it at most (the slope in setQuery), so Q is found in closed form.
//   The frames' own rotation error (the degree factor, for one, turns each rotation by
//   about 8e-7 of its angle too far) is no rounding: it is part of what each frame does to
//   every offset, measured below as the frame's error and taken at the contact's distance
//   from the frame's origin.
// - The edge test's squared distance from the edge's line, formed like the vertex test's
//   below from frame coordinates no larger than Q: its error is below 64 float units of
//   3 Q^2; quadraticErrorPerUnit2 takes 1e-4 Q^2, eight times that.
// - The vertex test's squared distance. With W = P0 - V and D = P1 - P0 exact, the test
//   forms W and D with one rounding per component, so relative errors of u = 2^-24:
//   a = D.D within 5 u a, b = 2 W.D within 10 u |W| |D|, c = W.W - r^2 within
//   6 u |W|^2 + 2 u r^2. A root t in [0, 1] that the formula returns lies within 2 u of
//   (-b +- s) / (2 a) for the computed b, s and a, and s^2 within 2 u of the computed
//   discriminant, which errs by about 2 u (b^2 + 4 a |c|); since b^2 <= 4 a |W|^2, the
//   computed quadratic at t is below 8 u |W|^2 + 4 u r^2 + 8 u |W| |D| + 4 u |D| r. With
//   the error of the coefficients, the true |W + t D|^2 - r^2 is below
//   23 u |W|^2 + 16 u |D|^2 + 8 u r^2, and with |W| <= d + |D|, d the distance of the vertex
//   from the exact point at t, below 64 u (d^2 + |D|^2 + r^2); a contact reported at t = 0
//   from a start inside (c <= 0) is within 6 u d^2 + 2 u r^2. vertexResidualPerUnit2 takes
//   128 u, twice that. Values below the smallest normal float (2^-126) round by up to 2^-150
//   absolutely instead: a few dozen such errors in the coefficients, below
//   vertexUnderflowPerUnit2, and those of the discriminant, which the root divides by 4 a
//   (a computed a that is not 0 is at least a quarter of the exact one), below
//   vertexDiscriminantUnderflow / |D|^2. An overflow to infinity gives no root at all. So
//   a vertex test reports a contact only with the vertex at a distance d from the point of
//   the segment at the reported time for which
//   d^2 < r^2 + e (d^2 + |D|^2 + r^2) + underflow, whatever the coordinates.
// - The face test's inside checks accept a contact point up to the margin (plus linear
//   error) beyond each edge's line: the triangle pushed out by m on every side, which is
//   the triangle scaled about its incentre by (rho + m) / rho. That moves no point by more
//   than m times sliverFactor = longest edge / inradius.
// - The frames themselves: their rotations come from arc cosines, which resolve an angle
//   near 0 to only a few 1e-4 rad, so a frame may be turned against its edge and face by
//   that much. The edge test then measures the distance from a tilted line, and the face
//   test's inside checks see a tilted picture of the point. Each triangle's frames are
//   measured once (frameErrorOf), applied at the triangle as the tests apply them: an
//   offset d from a frame's origin lands within tilt * d of where an exact frame would put
//   it (the origin itself exactly at 0). Near the triangle d is at most the longest edge
//   plus the reach, and the bound is doubled.
// So a triangle can report a contact only when the segment's box meets the triangle's
// vertex box grown by its growth: the vertex tests' reach (setQuery solves the inequality
// above for d), or for the face and edge tests
//   localReach * (1 + frameTilt) + sliverFactor * m + frameSlack, with
//   localReach = sqrt((|radius| + linear)^2 + quadratic) + linear and m = margin + linear.
// A triangle is listed when the segment itself, not only its box, comes that close to its
// vertex box, to the band along its normal that holds it and to the half-space across its
// longest edge that holds it: the bound below is finite. (A short segment, which takes no
// bound, is asked about each of the three on its own.) Triangles whose sliverFactor is huge
// (needles, nearly collinear vertices), degenerate or non-finite ones are visited by every
// query instead; so is everything when the query itself is not finite.
//
// Which of a triangle's vertices and edges can report a contact
// ------------------------------------------------------------
// The same reasoning, feature by feature: the vertex test reports only with the centre
// within the vertex tests' reach of the vertex; the edge test only with the centre within
// the local reach of the line through the edge's frame, at a foot between the edge's ends
// in that frame, and the frame places points near the edge within frameSlack plus
// frameTilt times the reach of where an exact one would. So a vertex outside the
// segment's box grown by the vertex reach, or an edge whose two ends' box lies outside it
// grown by localReach * (1 + frameTilt) + frameSlack (at the largest of the triangles that
// are tested by their box), reports nothing. Triangles visited by every query have no measured
// frames, and all their tests run.
//
// When a triangle can report its earliest contact
// -----------------------------------------------
// The same bounds hold for the point of the segment at the time that a test reports, not
// only for some point of it: each test reports a time at which the centre, as the test
// computes it, lies at the contact distance from the triangle, and the computed centre is
// within the errors above of the exact point start + t (end - start) (the vertex test's
// bound is already one on that exact point). So no test reports a time at which that exact
// point lies farther than the grown reach from the triangle: outside its grown vertex box,
// outside the band of that half-width along its normal about the band that its vertices
// span, or farther than that beyond the plane square to the triangle through its longest
// edge. The bound of a triangle is the time at which the segment is first inside all
// three, less timeRounding, with the error terms of the reach doubled
// (earliestContactSafety) against everything the bounds above leave unsaid; a segment that
// is never inside all three gets an infinite bound.

namespace {

// Bound on the linear rounding errors of the face and edge tests, world units per unit of
// the local scale (the segment's distance from the triangle's vertices): ten times the
// 2e-6 that the top of this file finds. Values below the smallest normal float round by an
// absolute amount instead, far below absoluteRounding (world units) in all.
constexpr double linearErrorPerUnit = 2e-5;
constexpr double absoluteRounding = 0x1p-120;
// Bound on the error of the edge test's squared distance, squared world units per squared
// unit of the local scale: eight times what the top of this file finds.
constexpr double quadraticErrorPerUnit2 = 1e-4;
// Bounds on the error of the vertex test's squared distance (the top of this file derives
// them): per unit of d^2 + |D|^2 + r^2, in float units (2^-24 each), twice the 64 units
// that W.W - r^2 and the root formula can lose; and where values fall below the smallest
// normal float, squared world units, and squared world units times |D|^2 for the
// discriminant's share, each far above the few 2^-150 that those roundings can lose.
constexpr double vertexResidualPerUnit2 = 128.0 / 16777216.0;
constexpr double vertexUnderflowPerUnit2 = 0x1p-120;
constexpr double vertexDiscriminantUnderflow = 0x1p-140;
// Triangles with a longer edge than this many inradii are visited by every query.
constexpr double largestBinnedSliverFactor = 1000.0;
// The measured frame error is doubled.
constexpr double frameSafety = 2.0;
// Triangles whose frames are tilted by more than this (rad) are visited by every query.
constexpr double largestBinnedFrameTilt = 0.05;
// Cells per triangle at most, and cells along one axis at most.
constexpr int cellsPerTriangle = 2;
constexpr int cellsPerAxis = 4096;
// A triangle wider in x or z than this many times the mean is tested by every query.
constexpr double largeTriangleExtent = 4.0;
// The grid keeps the highest box of each block of this many cells square, so that a query
// far above the triangles below it passes them by without reading their boxes.
constexpr int cellsPerBlock = 4;
// Each try of a coarser grid widens the cells by this factor.
constexpr double cellWidening = 1.25;
// A segment no longer than this many vertex reaches is short: its box is small enough to
// leave out some vertices and edges of a triangle, and its triangles' bounds lie so near 0
// that they would spare no test, so none is taken.
constexpr double shortSegmentReaches = 2.0;
// A segment that moves more than this many cell reaches across x and z has the boxes
// beside it rejected by their distance across it.
constexpr double acrossLengthReaches = 2.0;
// A long slanted segment walks, in each of up to clippedRows rows of cells, only the cells
// beside the part of it that passes the row; worth it only when a row spans at least
// clippedRowCells cells (fewer are read about as fast as their bounds are found).
constexpr int clippedRows = 64;
constexpr int clippedRowCells = 8;
// The bound on the earliest contact uses the vertex box grown by this many times the reach.
constexpr double earliestContactSafety = 2.0;
// Room for the rounding of the entry time, computed in double, as a fraction of the step,
// and of the positions it is computed from, per unit of their magnitude: far above the
// few double epsilons that each can be off.
constexpr double timeRounding = 1e-9;
constexpr double positionRounding = 1e-12;
// A triangle's normal and the side across its longest edge are kept as three 16-bit
// integers each, in steps of 1 / directionSteps. The band along such a direction still
// holds the triangle, as along any direction (it is only a little wider than along the
// exact one); its length is 1 to within directionScale, by which the bands are widened.
constexpr double directionSteps = 32767.0;
constexpr double directionScale = 1.0 + 1e-4;

double distance(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Longest edge over inradius; infinite or not a number for a triangle without area.
double sliverFactorOf(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double a[3] = {v0.x, v0.y, v0.z};
    const double b[3] = {v1.x, v1.y, v1.z};
    const double c[3] = {v2.x, v2.y, v2.z};
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
    const double twiceArea =
        std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    const double ab = distance(a, b);
    const double bc = distance(b, c);
    const double ca = distance(c, a);
    // Area = inradius * half the perimeter.
    const double inradius = twiceArea / (ab + bc + ca);
    return std::max({ab, bc, ca}) / inradius;
}

// A frame's error, measured on the triangle itself as the contact tests apply the frame:
// to the offsets from the start of its edge. An exact frame k puts the edge's end on the +x
// axis and the third vertex in the xz plane at z > 0, so that (end - start) x
// (third - start) points along -y; the start itself lands at the origin exactly. The tilt
// (rad) is the angle between the edge's image and +x plus the angle between the face
// normal's image and -y, which bounds the angle of the rotation that would correct it.
// False when the frame is nowhere near exact.
bool measureFrame(const Triangle& triangle, int k, double& tilt) {
    const AffineMatrix& m = triangle.getAffineFrame(k);
    const Vector3& origin = *triangle.getVertex(Triangle::edgeStartVertex[k]);
    const auto image = [&m, &origin](const Vector3& v) {
        const double offset[3] = {double{v.x} - origin.x, double{v.y} - origin.y,
                                  double{v.z} - origin.z};
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i) {
            p[i] = double{m(i, 0)} * offset[0] + double{m(i, 1)} * offset[1] +
                   double{m(i, 2)} * offset[2];
        }
        return p;
    };
    const std::array<double, 3> u = image(*triangle.getVertex(Triangle::edgeEndVertex[k]));
    const std::array<double, 3> w = image(*triangle.getVertex(Triangle::edgeThirdVertex[k]));
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    if (!(u[0] > 0.0) || !(n[1] < 0.0)) {
        return false;
    }
    tilt = std::atan2(std::sqrt(u[1] * u[1] + u[2] * u[2]), u[0]) +
           std::atan2(std::sqrt(n[0] * n[0] + n[2] * n[2]), -n[1]);
    return std::isfinite(tilt);
}

// The largest tilt of the three frames; false when one of them is nowhere near exact.
bool frameErrorOf(const Triangle& triangle, double& largestTilt) {
    for (int k = 0; k < 3; ++k) {
        double tilt = 0.0;
        if (!measureFrame(triangle, k, tilt)) {
            return false;
        }
        largestTilt = std::max(largestTilt, tilt);
    }
    return true;
}

double longestEdge(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double a[3] = {v0.x, v0.y, v0.z};
    const double b[3] = {v1.x, v1.y, v1.z};
    const double c[3] = {v2.x, v2.y, v2.z};
    return std::max({distance(a, b), distance(b, c), distance(c, a)});
}

// The largest float not above x (not a number for not a number), and the least not below.
float floatAtMost(double x) {
    if (std::isnan(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (x >= std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::max();
    }
    if (x <= -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x) {
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    }
    return f;
}

float floatAtLeast(double x) {
    return -floatAtMost(-x);
}

// The direction u (of length at most 1) in steps of 1 / directionSteps; 0 where it is not
// finite.
void quantizeDirection(const double (&u)[3], std::int16_t (&steps)[3]) {
    for (int a = 0; a < 3; ++a) {
        const double scaled = std::clamp(u[a], -1.0, 1.0) * directionSteps;
        steps[a] = std::isfinite(scaled) ? static_cast<std::int16_t>(std::lround(scaled)) : 0;
    }
}

// The product of the quantized direction with v: the same expression wherever the bounds
// take it, for a triangle's vertices as for a segment.
double alongDirection(const std::int16_t (&steps)[3], const double (&v)[3]) {
    return (steps[0] * v[0] + steps[1] * v[1] + steps[2] * v[2]) * (1.0 / directionSteps);
}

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

// A non-negative factor stored in one byte as an upper bound: code 0 is 0, code c > 0
// stands for 2^((c - 128) / 8), so that a stored factor is at most 9 % above the true one.
// Codes run up to 2^(127 / 8), about 60000.
struct BoundCode {
    static constexpr int offset = 128;
    static constexpr double stepsPerOctave = 8.0;

    static double value(std::uint8_t code) { return values[code]; }
    static bool fits(double x) { return x >= 0.0 && x <= value(255); }
    // The smallest code whose value is at least x (which fits).
    static std::uint8_t of(double x) {
        if (!(x > 0.0)) {
            return 0;
        }
        int code =
            std::clamp(static_cast<int>(std::ceil(std::log2(x) * stepsPerOctave)) + offset, 1, 255);
        while (code < 255 && value(static_cast<std::uint8_t>(code)) < x) {
            ++code;
        }
        return static_cast<std::uint8_t>(code);
    }

  private:
    // The value of every code, computed once before any grid is built.
    static const std::array<double, 256> values;
};

const std::array<double, 256> BoundCode::values = [] {
    std::array<double, 256> v{};
    for (int c = 1; c < 256; ++c) {
        v[static_cast<std::size_t>(c)] = std::exp2((c - offset) / stepsPerOctave);
    }
    return v;
}();

}  // namespace

namespace {

std::vector<const Triangle*> trianglesOf(const Patch& patch) {
    std::vector<const Triangle*> triangles;
    for (int i = 0; i < patch.triangleCount(); ++i) {
        triangles.push_back(patch.getTriangle(i));
    }
    return triangles;
}

}  // namespace

CollisionGrid::CollisionGrid(const Patch& patch) : CollisionGrid(trianglesOf(patch)) {}

CollisionGrid::CollisionGrid(const std::vector<const Triangle*>& triangles)
    : CollisionGrid(static_cast<std::int32_t>(triangles.size()),
                    [&triangles](std::int32_t i) -> const Triangle& {
                        return *triangles[static_cast<std::size_t>(i)];
                    }) {}

CollisionGrid::CollisionGrid(std::int32_t triangleCount, const TriangleAt& triangleAt)
    : count(triangleCount) {
    std::vector<TriangleBox> boxes(static_cast<std::size_t>(count));

    // Each triangle's vertex box, normal and factors; the scales of all that are tested
    // by their box, and the mean extent across x and z of the regular ones.
    double extentSum = 0.0;
    int regular = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const Triangle& triangle = triangleAt(i);
        const Vector3 v[3] = {*triangle.getVertex(0), *triangle.getVertex(1),
                              *triangle.getVertex(2)};
        TriangleBox& box = boxes[static_cast<std::size_t>(i)];
        box.index = i;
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
        box.visitedByEveryQuery = !(sliver <= largestBinnedSliverFactor) || !framesMeasured ||
                                  !(tilt <= largestBinnedFrameTilt);
        double frameSlack = 0.0;
        double frameTilt = 0.0;
        if (!box.visitedByEveryQuery) {
            const double nearby = longestEdge(v[0], v[1], v[2]);
            frameSlack = frameSafety * tilt * nearby;
            frameTilt = frameSafety * tilt;
        }
        // Factors too large for their byte leave the triangle to every query.
        box.visitedByEveryQuery = box.visitedByEveryQuery || !BoundCode::fits(sliver) ||
                                  !BoundCode::fits(frameSlack) || !BoundCode::fits(frameTilt);
        box.sliverFactor = box.visitedByEveryQuery ? 0 : BoundCode::of(sliver);
        box.frameSlack = box.visitedByEveryQuery ? 0 : BoundCode::of(frameSlack);
        box.frameTilt = box.visitedByEveryQuery ? 0 : BoundCode::of(frameTilt);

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
        if (box.visitedByEveryQuery) {
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            for (const Vector3& corner : v) {
                axisVertexScale[a] =
                    std::max(axisVertexScale[a], std::fabs(static_cast<double>(corner[a])));
            }
        }
        largestEdge = std::max(largestEdge, longestEdge(v[0], v[1], v[2]));
        largestTestedFrameTilt = std::max(largestTestedFrameTilt, BoundCode::value(box.frameTilt));
        largestTestedFrameSlack =
            std::max(largestTestedFrameSlack, BoundCode::value(box.frameSlack));
        largestTestedSliverFactor =
            std::max(largestTestedSliverFactor, BoundCode::value(box.sliverFactor));
        extentSum += std::max(static_cast<double>(box.hi[0]) - box.lo[0],
                              static_cast<double>(box.hi[2]) - box.lo[2]);
        ++regular;
    }

    // Cells about half as wide as a triangle (a query walks fewer boxes of rejected triangles
    // than with wider ones), coarser until there are not too many of them. A triangle much
    // wider than the mean is tested by every query instead, so that the few large ones do
    // not widen the walk of all.
    const double meanExtent = regular > 0 ? extentSum / regular : 0.0;
    const auto isLarge = [&](const TriangleBox& box) {
        return static_cast<double>(box.hi[0]) - box.lo[0] > largeTriangleExtent * meanExtent ||
               static_cast<double>(box.hi[2]) - box.lo[2] > largeTriangleExtent * meanExtent;
    };
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};
    int binned = 0;
    for (const TriangleBox& box : boxes) {
        if (box.visitedByEveryQuery || isLarge(box)) {
            visitedBoxes.push_back(box);
            continue;
        }
        largestSliverFactor = std::max(largestSliverFactor, BoundCode::value(box.sliverFactor));
        largestFrameSlack = std::max(largestFrameSlack, BoundCode::value(box.frameSlack));
        largestFrameTilt = std::max(largestFrameTilt, BoundCode::value(box.frameTilt));
        for (int g = 0; g < 2; ++g) {
            const int a = gridAxis[g];
            const double centre = centreOf(box, a);
            lo[g] = std::min(lo[g], centre);
            hi[g] = std::max(hi[g], centre);
            largestHalfExtent[g] =
                std::max(largestHalfExtent[g], 0.5 * (static_cast<double>(box.hi[a]) - box.lo[a]));
        }
        for (int a = 0; a < 3; ++a) {
            binnedLo[a] = std::min(binnedLo[a], static_cast<double>(box.lo[a]));
            binnedHi[a] = std::max(binnedHi[a], static_cast<double>(box.hi[a]));
        }
        ++binned;
    }
    if (binned > 0) {
        double width = meanExtent / 2.0;
        const long long cellBudget = static_cast<long long>(cellsPerTriangle) * binned + 8;
        for (;;) {
            for (int g = 0; g < 2; ++g) {
                const double span = hi[g] - lo[g];
                const double wanted = width > 0.0 ? std::floor(span / width) + 1.0 : 1.0;
                cells[g] = static_cast<int>(std::clamp(wanted, 1.0, double{cellsPerAxis}));
            }
            if (static_cast<long long>(cells[0]) * cells[1] <= cellBudget) {
                break;
            }
            width *= cellWidening;
        }
        for (int g = 0; g < 2; ++g) {
            origin[g] = lo[g];
            const double span = hi[g] - lo[g];
            inverseCellSize[g] = span > 0.0 ? cells[g] / span : 0.0;
        }
    }

    // Each binned triangle goes into the one cell of its box's centre in x and z: the boxes
    // are sorted in place by cell, and within a cell by list order, and become the cells'
    // boxes (no second copy of them, at no time).
    const auto cellOfBox = [&](const TriangleBox& box) {
        return static_cast<std::size_t>(cellOf(1, centreOf(box, 2))) *
                   static_cast<std::size_t>(cells[0]) +
               static_cast<std::size_t>(cellOf(0, centreOf(box, 0)));
    };
    std::erase_if(boxes,
                  [&](const TriangleBox& box) { return box.visitedByEveryQuery || isLarge(box); });
    for (TriangleBox& box : boxes) {
        box.cell = static_cast<std::int32_t>(cellOfBox(box));
    }
    std::sort(boxes.begin(), boxes.end(), [](const TriangleBox& a, const TriangleBox& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.index < b.index;
    });
    const std::size_t cellTotal = static_cast<std::size_t>(cellCount());
    cellStart.assign(cellTotal + 1, 0);
    for (const TriangleBox& box : boxes) {
        ++cellStart[static_cast<std::size_t>(box.cell) + 1];
    }
    for (std::size_t c = 0; c < cellTotal; ++c) {
        cellStart[c + 1] += cellStart[c];
    }
    for (int g = 0; g < 2; ++g) {
        blocks[g] = (cells[g] + cellsPerBlock - 1) / cellsPerBlock;
    }
    blockTop.assign(static_cast<std::size_t>(blocks[0]) * static_cast<std::size_t>(blocks[1]),
                    -std::numeric_limits<float>::infinity());
    for (const TriangleBox& box : boxes) {
        const int x = box.cell % cells[0];
        const int z = box.cell / cells[0];
        float& top = blockTop[blockOf(x, z)];
        top = std::max(top, box.hi[1]);
    }
    cellBoxes = std::move(boxes);
}

void CollisionGrid::clippedRowBoxes(int z, const int (&from)[2], const int (&to)[2],
                                    const Query& query, std::int32_t& first,
                                    std::int32_t& last) const {
    // The boxes centred in row z come within the cell reach only of points whose z lies
    // within the widest reach of the row's band of centres; those points' x lie between the
    // x of the segment at the times that it crosses that band's edges.
    const double widestX = query.cellReach + largestHalfExtent[0];
    const double widestZ = query.cellReach + largestHalfExtent[1];
    const double size = 1.0 / inverseCellSize[1];
    const double zLo = origin[1] + z * size - widestZ;
    const double zHi = origin[1] + (z + 1) * size + widestZ;
    const double tLo = (zLo - query.start[2]) * query.inverseDelta[2];
    const double tHi = (zHi - query.start[2]) * query.inverseDelta[2];
    const double t0 = std::max(0.0, std::min(tLo, tHi) - timeRounding);
    const double t1 = std::min(1.0, std::max(tLo, tHi) + timeRounding);
    const double x0 = query.start[0] + t0 * query.delta[0];
    const double x1 = query.start[0] + t1 * query.delta[0];
    const double slack = positionRounding * (std::fabs(query.start[0]) + std::fabs(query.delta[0]) +
                                             widestX + std::fabs(zLo) + std::fabs(zHi));
    const int fromX = std::max(from[0], cellOf(0, std::min(x0, x1) - widestX - slack));
    const int toX = std::min(to[0], cellOf(0, std::max(x0, x1) + widestX + slack));
    const std::size_t row = static_cast<std::size_t>(z) * cells[0];
    first = cellStart[row + static_cast<std::size_t>(fromX)];
    last = std::max(first, cellStart[row + static_cast<std::size_t>(toX) + 1]);
}

std::size_t CollisionGrid::blockOf(int x, int z) const {
    return static_cast<std::size_t>(z / cellsPerBlock) * static_cast<std::size_t>(blocks[0]) +
           static_cast<std::size_t>(x / cellsPerBlock);
}

bool CollisionGrid::allBelowCellReach(const int (&from)[2], const int (&to)[2],
                                      const Query& query) const {
    for (int z = from[1] / cellsPerBlock; z <= to[1] / cellsPerBlock; ++z) {
        for (int x = from[0] / cellsPerBlock; x <= to[0] / cellsPerBlock; ++x) {
            if (blockTop[blockOf(x * cellsPerBlock, z * cellsPerBlock)] >= query.cellLo[1]) {
                return false;
            }
        }
    }
    return true;
}

double CollisionGrid::centreOf(const TriangleBox& box, int a) {
    // Exact: the sum of two floats and its half are representable in double.
    return 0.5 * (static_cast<double>(box.lo[a]) + static_cast<double>(box.hi[a]));
}

int CollisionGrid::clampedCell(double x, double origin, double inverseCellSize, int cells) {
    // Subtraction and multiplication by a non-negative number are monotone in floating
    // point, so a box's first and last cell enclose the cell of every point in it.
    const double u = (x - origin) * inverseCellSize;
    if (!(u > 0.0)) {
        return 0;
    }
    if (u >= cells) {
        return cells - 1;
    }
    return static_cast<int>(u);
}

int CollisionGrid::cellOf(int a, double x) const {
    return clampedCell(x, origin[a], inverseCellSize[a], cells[a]);
}

void CollisionGrid::setQuery(Query& query, Vector3 start, Vector3 end, float radius,
                             float insideMargin) const {
    double squaredLength = 0.0;
    for (int a = 0; a < 3; ++a) {
        query.start[a] = start[a];
        query.delta[a] = static_cast<double>(end[a]) - start[a];
        query.inverseDelta[a] = 1.0 / query.delta[a];
        query.lo[a] = std::min(start[a], end[a]);
        query.hi[a] = std::max(start[a], end[a]);
        squaredLength += query.delta[a] * query.delta[a];
    }

    // Room for the rounding of the bounds' positions: per axis, from the largest
    // coordinates of a vertex and of the segment there; along a normal (whose components
    // are at most 1, up to directionScale), from their sum over the axes.
    query.bandRounding = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double magnitude =
            2.0 * axisVertexScale[a] + std::fabs(query.start[a]) + std::fabs(query.delta[a]);
        query.slabRounding[a] = positionRounding * magnitude;
        query.bandRounding += positionRounding * directionScale * magnitude;
    }

    // The face and edge tests (see the top of this file): their linear error is
    // linearErrorPerUnit times the local scale Q <= L + E + G, where the growth G of the
    // tested triangles is at most G0 + slope * Q: G0 its value for Q = 0, and the slope
    // from sqrt((r + l Q)^2 + q Q^2) + l Q <= r + (2 l + sqrt(q)) Q (times 1 + tilt) and
    // from the margin's l Q (times the sliver factor). So Q <= (L + E + G0) / (1 - slope).
    query.radius = std::fabs(static_cast<double>(radius));
    const double length = std::sqrt(squaredLength);
    const double tilted = 1.0 + largestTestedFrameTilt;
    const double slope = (2.0 * linearErrorPerUnit + std::sqrt(quadraticErrorPerUnit2)) * tilted +
                         largestTestedSliverFactor * linearErrorPerUnit;
    const double growthAtZero = query.radius * tilted +
                                largestTestedSliverFactor * std::fabs(double{insideMargin}) +
                                largestTestedFrameSlack;
    const double localScale =
        slope < 1.0 ? (length + largestEdge + growthAtZero) / (1.0 - slope) : HUGE_VAL;
    query.linear = linearErrorPerUnit * localScale + absoluteRounding;
    const double contactDistance = query.radius + query.linear;
    query.localReach = std::sqrt(contactDistance * contactDistance +
                                 quadraticErrorPerUnit2 * localScale * localScale) +
                       query.linear;
    query.margin = static_cast<double>(insideMargin) + query.linear;

    // The vertex tests (see the top of this file): a reported contact has the vertex at a
    // distance d from the exact point of the segment at the reported time with
    // d^2 < r^2 + e (d^2 + L^2 + r^2) + underflow, so d^2 < (r^2 + e (L^2 + r^2) +
    // underflow) / (1 - e). A ball that does not move (L = 0) touches no vertex at all.
    // (These doubles round by a few parts in 1e16, far inside the room that e leaves.)
    const double e = vertexResidualPerUnit2;
    const double r2 = query.radius * query.radius;
    const double underflow =
        squaredLength > 0.0 ? vertexUnderflowPerUnit2 + vertexDiscriminantUnderflow / squaredLength
                            : 0.0;
    query.vertexReach = std::sqrt((r2 + e * (squaredLength + r2) + underflow) / (1.0 - e));

    // How far from the segment any test can report a contact.
    query.reach = std::max(query.localReach, query.vertexReach);
}

std::uint32_t CollisionGrid::localityKey(Vector3 start, Vector3 end) const {
    // Cells are at most cellsPerAxis along each axis, half the key's bits each; a
    // non-finite midpoint takes a clamped cell (clampedCell) like any other.
    static_assert(cellsPerAxis <= 1 << (localityKeyBits / 2));
    const auto spread = [](std::uint32_t bits) {
        bits = (bits | (bits << 8)) & 0x00ff00ffu;
        bits = (bits | (bits << 4)) & 0x0f0f0f0fu;
        bits = (bits | (bits << 2)) & 0x33333333u;
        bits = (bits | (bits << 1)) & 0x55555555u;
        return bits;
    };
    std::uint32_t key = 0;
    for (int g = 0; g < 2; ++g) {
        const int a = gridAxis[g];
        const double middle = 0.5 * (static_cast<double>(start[a]) + end[a]);
        key |= spread(static_cast<std::uint32_t>(cellOf(g, middle))) << g;
    }
    return key;
}

double CollisionGrid::cellReach(const Query& query) const {
    return std::max(query.vertexReach, query.localReach * (1.0 + largestFrameTilt) +
                                           largestSliverFactor * query.margin + largestFrameSlack);
}

double CollisionGrid::faceEdgeGrowth(const TriangleBox& box, const Query& query) {
    return query.localReach * (1.0 + BoundCode::value(box.frameTilt)) +
           BoundCode::value(box.sliverFactor) * query.margin + BoundCode::value(box.frameSlack);
}

double CollisionGrid::earliestContact(const TriangleBox& box, const Query& query, double grow,
                                      double widened) {
    assert(widened >= grow);
    // Two windows of time at once, as they share every product: [enter[0], leave[0]] for
    // the growth, which decides whether the triangle is listed, and the wider
    // [enter[1], leave[1]] for the widened growth, which gives the bound. Rounding is
    // monotone, so the wider window holds the other one and is never empty when it is not.
    constexpr int windows = 2;
    const double pad[windows] = {grow, widened};
    double enter[windows] = {0.0, 0.0};
    double leave[windows] = {1.0, 1.0};

    // Each step below keeps the times at which offset + t * rate, a coordinate of the
    // centre, lies within the growth (times scale, plus rounding) of lo .. hi, where every
    // point farther out is farther than the growth from the triangle; it tells whether
    // the listing window is still open. inverse is 1 / rate.
    const auto keepWithin = [&](double offset, double rate, double inverse, double lo, double hi,
                                double scale, double rounding) {
        if (rate == 0.0) {
            const double room = pad[0] * scale + rounding;
            return offset >= lo - room && offset <= hi + room;
        }
        for (int w = 0; w < windows; ++w) {
            const double room = pad[w] * scale + rounding;
            const double tLo = (lo - room - offset) * inverse;
            const double tHi = (hi + room - offset) * inverse;
            enter[w] = std::max(enter[w], std::min(tLo, tHi));
            leave[w] = std::min(leave[w], std::max(tLo, tHi));
        }
        return enter[0] <= leave[0] + timeRounding;
    };
    // The same with nothing below hi.
    const auto keepBelow = [&](double offset, double rate, double hi, double scale,
                               double rounding) {
        if (rate == 0.0) {
            return offset <= hi + pad[0] * scale + rounding;
        }
        const double inverse = 1.0 / rate;
        for (int w = 0; w < windows; ++w) {
            const double t = (hi + pad[w] * scale + rounding - offset) * inverse;
            if (rate > 0.0) {
                leave[w] = std::min(leave[w], t);
            } else {
                enter[w] = std::max(enter[w], t);
            }
        }
        return enter[0] <= leave[0] + timeRounding;
    };
    const auto keepWithinSlab = [&](int a) {
        return keepWithin(query.start[a], query.delta[a], query.inverseDelta[a], box.lo[a],
                          box.hi[a], 1.0, query.slabRounding[a]);
    };

    // The half-space across the longest edge, which the triangle lies in, first: it rules
    // out the most triangles near a long segment. Then the slabs across x and z, the band
    // along the normal that holds the triangle, and the slab across y. (The lengths of the
    // side and of the normal differ from 1 by their steps: directionScale covers it.)
    // Each rules out a window of its own, so the order changes no bound, only the work.
    if (!keepBelow(alongDirection(box.side, query.start), alongDirection(box.side, query.delta),
                   box.sideHi, directionScale, query.bandRounding) ||
        !keepWithinSlab(0) || !keepWithinSlab(2)) {
        return HUGE_VAL;
    }
    const double dh = alongDirection(box.normal, query.delta);
    if (!keepWithin(alongDirection(box.normal, query.start), dh, 1.0 / dh, box.planeLo, box.planeHi,
                    directionScale, query.bandRounding) ||
        !keepWithinSlab(1)) {
        return HUGE_VAL;
    }
    return enter[1] - timeRounding;
}

bool CollisionGrid::nearEachBound(const TriangleBox& box, const Query& query, double grow) {
    // Whether offset + t * rate, a coordinate of the centre, lies within room of lo .. hi
    // for some t in [0, 1]: for a linear function, whether its two ends are not both
    // beyond the same side. The rooms are those of earliestContact, and in exact
    // arithmetic a segment inside all three at one time is inside each at some time, so
    // this leaves out no triangle that the window keeps. Its one rounding, of
    // offset + rate, is a few double epsilons of the magnitudes of which the rooms take
    // 1e-12 (positionRounding); it divides nothing, so it needs no timeRounding.
    const auto within = [](double offset, double rate, double lo, double hi, double room) {
        const double end = offset + rate;
        return std::min(offset, end) <= hi + room && std::max(offset, end) >= lo - room;
    };
    const auto withinSlab = [&](int a) {
        return within(query.start[a], query.delta[a], box.lo[a], box.hi[a],
                      grow + query.slabRounding[a]);
    };
    const double directionRoom = grow * directionScale + query.bandRounding;
    const double side = alongDirection(box.side, query.start);
    return std::min(side, side + alongDirection(box.side, query.delta)) <=
               box.sideHi + directionRoom &&
           withinSlab(0) && withinSlab(2) &&
           within(alongDirection(box.normal, query.start), alongDirection(box.normal, query.delta),
                  box.planeLo, box.planeHi, directionRoom) &&
           withinSlab(1);
}

bool CollisionGrid::boundIfReached(const TriangleBox& box, const Query& query, Candidate& out) {
    if (box.visitedByEveryQuery) {
        out = {box.index, true, 0.0};
        return true;
    }
    // A segment that never comes within the growth of the triangle gets no contact from any
    // of its tests: the triangle is not listed at all. The bound comes from the growth with
    // its margins widened by earliestContactSafety; a short segment takes none.
    const double grow = growth(box, query);
    double bound = 0.0;
    if (query.bounded) {
        const double widened =
            query.radius + earliestContactSafety * std::max(grow - query.radius, 0.0);
        bound = earliestContact(box, query, grow, widened);
    } else if (!nearEachBound(box, query, grow)) {
        bound = HUGE_VAL;
    }
    if (bound == HUGE_VAL) {
        return false;
    }
    out = {box.index, false, bound};
    return true;
}

void CollisionGrid::addIfReached(const TriangleBox& box, const Query& query,
                                 std::vector<Candidate>& out) {
    Candidate candidate;
    if (boundIfReached(box, query, candidate)) {
        out.push_back(candidate);
    }
}

void CollisionGrid::candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                               std::vector<std::int32_t>& out) const {
    std::vector<Candidate> found;
    FeatureReach reach;
    candidates(start, end, radius, insideMargin, found, reach);
    out.clear();
    for (const Candidate& c : found) {
        out.push_back(c.index);
    }
}

void CollisionGrid::candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                               std::vector<Candidate>& out, FeatureReach& reach) const {
    out.clear();

    // How far from the segment a contact can be reported (see the top of this file).
    Query query;
    setQuery(query, start, end, radius, insideMargin);
    const double vertexReach = vertexGrowth(query);
    reach.vertex = vertexReach;
    const double squaredLength = query.delta[0] * query.delta[0] + query.delta[1] * query.delta[1] +
                                 query.delta[2] * query.delta[2];
    reach.shortSegment =
        squaredLength <= shortSegmentReaches * shortSegmentReaches * vertexReach * vertexReach;
    query.bounded = !reach.shortSegment;
    const double edgeReach =
        query.localReach * (1.0 + largestTestedFrameTilt) + largestTestedFrameSlack;
    for (int a = 0; a < 3; ++a) {
        reach.vertexLo[a] = query.lo[a] - vertexReach;
        reach.vertexHi[a] = query.hi[a] + vertexReach;
        reach.edgeLo[a] = query.lo[a] - edgeReach;
        reach.edgeHi[a] = query.hi[a] + edgeReach;
    }

    // A query that is not finite gets every triangle, with no bound, as the plain scan
    // would test them.
    if (!std::isfinite(query.reach) || !std::isfinite(query.margin) || !start.isFinite() ||
        !end.isFinite()) {
        for (std::int32_t i = 0; i < count; ++i) {
            out.push_back({i, true, 0.0});
        }
        return;
    }

    // The binned triangles whose grown box can meet the segment's box have their centre
    // within the largest half extent plus the largest growth of it, in x and in z; none
    // can when the segment lies beyond the box of all of them by more than that growth.
    const double reachOfCells = cellReach(query);
    query.cellReach = reachOfCells;
    for (int a = 0; a < 3; ++a) {
        const double slack =
            positionRounding * (std::fabs(query.lo[a]) + std::fabs(query.hi[a]) + reachOfCells);
        query.cellLo[a] = query.lo[a] - reachOfCells - slack;
        query.cellHi[a] = query.hi[a] + reachOfCells + slack;
    }
    // Across the segment only for one that moves well beyond the cell reach across x and
    // z: a shorter one's box leaves little room beside it.
    const double acrossLength =
        std::sqrt(query.delta[0] * query.delta[0] + query.delta[2] * query.delta[2]);
    query.acrossUsed = !reach.shortSegment && acrossLength > acrossLengthReaches * reachOfCells;
    if (query.acrossUsed) {
        query.across[0] = -query.delta[2] / acrossLength;
        query.across[1] = query.delta[0] / acrossLength;
        double magnitude = reachOfCells;
        for (int g = 0; g < 2; ++g) {
            const int a = gridAxis[g];
            query.acrossMagnitude[g] = std::fabs(query.across[g]);
            magnitude +=
                2.0 * axisVertexScale[a] + std::fabs(query.start[a]) + std::fabs(query.delta[a]);
        }
        query.acrossStart = query.across[0] * query.start[0] + query.across[1] * query.start[2];
        query.acrossReach = reachOfCells + positionRounding * magnitude;
    }
    bool missesBinned = false;
    for (int a = 0; a < 3; ++a) {
        missesBinned = missesBinned || binnedLo[a] - reachOfCells > query.hi[a] ||
                       binnedHi[a] + reachOfCells < query.lo[a];
    }
    if (!missesBinned) {
        int from[2];
        int to[2];
        for (int g = 0; g < 2; ++g) {
            const int a = gridAxis[g];
            const double widest = reachOfCells + largestHalfExtent[g];
            const double slack =
                positionRounding * (std::fabs(query.lo[a]) + std::fabs(query.hi[a]) + widest);
            from[g] = cellOf(g, query.lo[a] - widest - slack);
            to[g] = cellOf(g, query.hi[a] + widest + slack);
        }
        const long long cellsCovered =
            static_cast<long long>(to[0] - from[0] + 1) * (to[1] - from[1] + 1);
        if (allBelowCellReach(from, to, query)) {
            // As under a ball in flight: no box in these cells comes up to the cell reach.
        } else if (cellsCovered > static_cast<long long>(cellBoxes.size())) {
            // A query that covers more cells than there are boxes checks each box once.
            for (const TriangleBox& box : cellBoxes) {
                if (withinCellReach(box, query) &&
                    (!query.acrossUsed || withinReachAcross(box, query))) {
                    addIfReached(box, query, out);
                }
            }
        } else {
            // The cells of one row from from[0] to to[0] hold their boxes side by side. The
            // boxes within the cell reach are gathered first, without a branch on their
            // coordinates, so that the loads of every row are under way together; then
            // each one gathered is bounded in place.
            //
            // Along a long slanted segment each row takes only the cells beside the part of
            // the segment that passes it (for as many rows as rowRanges holds).
            const int rows = to[1] - from[1] + 1;
            std::array<std::int32_t, 2 * clippedRows> rowRanges;
            const bool clipped = query.acrossUsed && query.delta[2] != 0.0 && rows <= clippedRows &&
                                 to[0] - from[0] + 1 >= clippedRowCells;
            std::size_t walked = 0;
            if (clipped) {
                for (int r = 0; r < rows; ++r) {
                    std::int32_t& first = rowRanges[2 * static_cast<std::size_t>(r)];
                    std::int32_t& last = rowRanges[2 * static_cast<std::size_t>(r) + 1];
                    clippedRowBoxes(from[1] + r, from, to, query, first, last);
                    walked += static_cast<std::size_t>(last - first);
                }
            } else {
                for (int z = from[1]; z <= to[1]; ++z) {
                    const std::size_t row = static_cast<std::size_t>(z) * cells[0];
                    walked += static_cast<std::size_t>(
                        cellStart[row + static_cast<std::size_t>(to[0]) + 1] -
                        cellStart[row + static_cast<std::size_t>(from[0])]);
                }
            }
            out.resize(walked);
            std::size_t gathered = 0;
            for (int z = from[1]; z <= to[1]; ++z) {
                const std::size_t r = static_cast<std::size_t>(z - from[1]);
                const std::size_t row = static_cast<std::size_t>(z) * cells[0];
                const std::int32_t first =
                    clipped ? rowRanges[2 * r] : cellStart[row + static_cast<std::size_t>(from[0])];
                const std::int32_t last =
                    clipped ? rowRanges[2 * r + 1]
                            : cellStart[row + static_cast<std::size_t>(to[0]) + 1];
                for (std::int32_t k = first; k < last; ++k) {
                    out[gathered].index = k;
                    gathered += withinCellReach(cellBoxes[static_cast<std::size_t>(k)], query);
                }
            }
            out.resize(gathered);
            std::size_t kept = 0;
            for (std::size_t g = 0; g < gathered; ++g) {
                const TriangleBox& box = cellBoxes[static_cast<std::size_t>(out[g].index)];
                if (!query.acrossUsed || withinReachAcross(box, query)) {
                    kept += boundIfReached(box, query, out[kept]);
                }
            }
            out.resize(kept);
        }
    }
    for (const TriangleBox& box : visitedBoxes) {
        addIfReached(box, query, out);
    }

    // List order.
    std::sort(out.begin(), out.end(),
              [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
}

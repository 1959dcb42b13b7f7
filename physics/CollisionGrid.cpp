#include "physics/CollisionGrid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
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
// triangle, or closer than the radius above it when already touching at the start. Three
// effects widen this in floats, and the bounds below cover each with room to spare:
// - Linear errors, at most linearErrorPerUnit times the coordinate scale S (the largest
//   magnitude of a coordinate of the segment or of the patch): the rounding of the frame
//   transforms, of the contact point and of the inside checks, and the frames' own
//   rotation error (the degree factor turns each rotation by about 8e-7 of its angle too
//   far, that is below 8e-6 rad for three rotations of at most a half turn, which moves a
//   point at distance 2 sqrt(3) S from the frame's origin by less than 3e-5 S).
// - The squared distances of the vertex and edge tests: the vertex test forms |W|^2 as
//   V^2 + P^2 - 2 P V per component, which loses up to about 150 float epsilons of S^2
//   (with the coefficients a and b and the root formula), that is below 2e-5 S^2.
//   A computed root in [0, 1] then means a true squared distance below
//   (|radius| + linear)^2 + quadraticErrorPerUnit2 S^2.
// - The face test's inside checks accept a contact point up to the margin (plus linear
//   error) beyond each edge's line: the triangle pushed out by m on every side, which is
//   the triangle scaled about its incentre by (rho + m) / rho. That moves no point by more
//   than m times sliverFactor = longest edge / inradius.
// - The frames themselves: their rotations come from arc cosines, which resolve an angle
//   near 0 to only a few 1e-4 rad, so a frame may be turned against its edge and face by
//   that much (and shifted by rounding). The edge test then measures the distance from a
//   tilted line, and the face test's inside checks see a tilted picture of the point. Each
//   triangle's frames are measured once (frameTiltOf): a point at distance d from a frame's
//   origin lands within offset + tilt * d of where an exact frame would put it. Near the
//   triangle d is at most the longest edge plus the reach, and the bound is doubled.
// So a triangle can report a contact only when the segment's box meets the triangle's
// vertex box grown by
//   reach * (1 + frameTilt) + sliverFactor * m + frameSlack, with
//   reach = sqrt((|radius| + linear)^2 + quadratic) + linear and m = margin + linear.
// Triangles whose sliverFactor is huge (needles, nearly collinear vertices), degenerate or
// non-finite ones are visited by every query instead; so is everything when the query
// itself is not finite.

namespace {

// Bound on linear rounding and frame errors, world units per unit of coordinate scale.
constexpr double linearErrorPerUnit = 1e-4;
// Bound on the error of a squared distance, squared world units per squared unit of
// coordinate scale.
constexpr double quadraticErrorPerUnit2 = 1e-4;
// Triangles with a longer edge than this many inradii are visited by every query.
constexpr double largestBinnedSliverFactor = 1000.0;
// The measured frame error is doubled.
constexpr double frameSafety = 2.0;
// Triangles whose frames are tilted by more than this (rad) are visited by every query.
constexpr double largestBinnedFrameTilt = 0.05;
// Cells per triangle at most, and cells along one axis at most.
constexpr int cellsPerTriangle = 2;
constexpr int cellsPerAxis = 64;
// Each try of a coarser grid widens the cells by this factor.
constexpr double cellWidening = 1.25;

double largestMagnitude(const Vector3& v) {
    return std::max({std::fabs(static_cast<double>(v.x)), std::fabs(static_cast<double>(v.y)),
                     std::fabs(static_cast<double>(v.z))});
}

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

// A frame's error, measured on the triangle itself: an exact frame k puts the edge's start
// at the origin, its end on the +x axis and the third vertex in the xz plane at z > 0, so
// that (end - start) x (third - start) points along -y. The frame's offset is how far
// the start lands from the origin; its tilt (rad) is the angle between the edge's image
// and +x plus the angle between the face normal's image and -y, which bounds the angle of
// the rotation that would correct it. False when the frame is nowhere near exact.
struct FrameError {
    double offset = 0.0;
    double tilt = 0.0;
};

bool measureFrame(const Triangle& triangle, int k, FrameError& error) {
    const Matrix4& m = *triangle.getFrame(k);
    const auto image = [&m](const Vector3& v) {
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i) {
            p[i] = double{m[i]} * v.x + double{m[4 + i]} * v.y + double{m[8 + i]} * v.z +
                   double{m[12 + i]};
        }
        return p;
    };
    const std::array<double, 3> a = image(*triangle.getVertex(Triangle::edgeStartVertex[k]));
    const std::array<double, 3> b = image(*triangle.getVertex(Triangle::edgeEndVertex[k]));
    const std::array<double, 3> c = image(*triangle.getVertex(Triangle::edgeThirdVertex[k]));
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    if (!(u[0] > 0.0) || !(n[1] < 0.0)) {
        return false;
    }
    error.offset = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    error.tilt = std::atan2(std::sqrt(u[1] * u[1] + u[2] * u[2]), u[0]) +
                 std::atan2(std::sqrt(n[0] * n[0] + n[2] * n[2]), -n[1]);
    return std::isfinite(error.offset) && std::isfinite(error.tilt);
}

// The largest error of the three frames; false when one of them is nowhere near exact.
bool frameErrorOf(const Triangle& triangle, FrameError& largest) {
    for (int k = 0; k < 3; ++k) {
        FrameError error;
        if (!measureFrame(triangle, k, error)) {
            return false;
        }
        largest.offset = std::max(largest.offset, error.offset);
        largest.tilt = std::max(largest.tilt, error.tilt);
    }
    return true;
}

double longestEdge(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double a[3] = {v0.x, v0.y, v0.z};
    const double b[3] = {v1.x, v1.y, v1.z};
    const double c[3] = {v2.x, v2.y, v2.z};
    return std::max({distance(a, b), distance(b, c), distance(c, a)});
}

// Rounded up to the next float, so that storing the bound never shrinks it.
float upward(double x) {
    return std::nextafter(static_cast<float>(x), HUGE_VALF);
}

}  // namespace

template <typename Action>
void CollisionGrid::forEachCell(const int from[3], const int to[3], Action&& action) const {
    for (int z = from[2]; z <= to[2]; ++z) {
        for (int y = from[1]; y <= to[1]; ++y) {
            for (int x = from[0]; x <= to[0]; ++x) {
                action(static_cast<std::size_t>((z * cells[1] + y) * cells[0] + x));
            }
        }
    }
}

CollisionGrid::CollisionGrid(const Patch& patch) {
    const int count = patch.triangleCount();
    boxes.resize(static_cast<std::size_t>(count));

    // Each triangle's vertex box and sliver factor; the box of all the binned ones.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double extentSum = 0.0;
    int binned = 0;
    for (int i = 0; i < count; ++i) {
        const Triangle& triangle = *patch.getTriangle(i);
        const Vector3 v[3] = {*triangle.getVertex(0), *triangle.getVertex(1),
                              *triangle.getVertex(2)};
        TriangleBox& box = boxes[static_cast<std::size_t>(i)];
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min({v[0][a], v[1][a], v[2][a]});
            box.hi[a] = std::max({v[0][a], v[1][a], v[2][a]});
        }
        const bool finite = v[0].isFinite() && v[1].isFinite() && v[2].isFinite();
        const double sliver = finite ? sliverFactorOf(v[0], v[1], v[2]) : HUGE_VAL;
        FrameError frames;
        const bool framesMeasured =
            finite && !triangle.isDegenerate() &&
            triangle.getDefect() == TriangleDefect::none && frameErrorOf(triangle, frames);
        box.always = !(sliver <= largestBinnedSliverFactor) || !framesMeasured ||
                     !(frames.tilt <= largestBinnedFrameTilt);
        if (!box.always) {
            const double nearby = longestEdge(v[0], v[1], v[2]);
            box.frameSlack = upward(frameSafety * (frames.offset + frames.tilt * nearby));
            box.frameTilt = upward(frameSafety * frames.tilt);
        } else {
            box.frameSlack = 0.0f;
            box.frameTilt = 0.0f;
        }
        // Stored rounded up, so that the float never undercuts the bound.
        box.sliverFactor =
            box.always ? 0.0f : std::nextafter(static_cast<float>(sliver), HUGE_VALF);
        if (box.always) {
            alwaysVisited.push_back(i);
            continue;
        }
        vertexScale = std::max(
            {vertexScale, largestMagnitude(v[0]), largestMagnitude(v[1]), largestMagnitude(v[2])});
        largestSliverFactor = std::max(largestSliverFactor, static_cast<double>(box.sliverFactor));
        largestFrameSlack = std::max(largestFrameSlack, static_cast<double>(box.frameSlack));
        largestFrameTilt = std::max(largestFrameTilt, static_cast<double>(box.frameTilt));
        double extent = 0.0;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], static_cast<double>(box.lo[a]));
            hi[a] = std::max(hi[a], static_cast<double>(box.hi[a]));
            extent = std::max(extent, static_cast<double>(box.hi[a]) - box.lo[a]);
        }
        extentSum += extent;
        ++binned;
    }

    // Cells about as wide as a triangle, coarser until there are not too many of them.
    if (binned > 0) {
        double width = extentSum / binned;
        const long long cellBudget = static_cast<long long>(cellsPerTriangle) * binned + 8;
        for (;;) {
            long long total = 1;
            for (int a = 0; a < 3; ++a) {
                const double span = hi[a] - lo[a];
                const double wanted = width > 0.0 ? std::floor(span / width) + 1.0 : 1.0;
                cells[a] = static_cast<int>(std::clamp(wanted, 1.0, double{cellsPerAxis}));
                total *= cells[a];
            }
            if (total <= cellBudget) {
                break;
            }
            width *= cellWidening;
        }
        for (int a = 0; a < 3; ++a) {
            origin[a] = lo[a];
            const double span = hi[a] - lo[a];
            inverseCellSize[a] = span > 0.0 ? cells[a] / span : 0.0;
        }
    }

    // Each binned triangle goes into every cell that its vertex box overlaps: count, then
    // fill, so that each cell's list is in ascending order.
    const std::size_t cellTotal = static_cast<std::size_t>(cellCount());
    cellStart.assign(cellTotal + 1, 0);
    const auto forEachCellOf = [&](const TriangleBox& box, auto&& action) {
        int from[3];
        int to[3];
        for (int a = 0; a < 3; ++a) {
            from[a] = cellOf(a, box.lo[a]);
            to[a] = cellOf(a, box.hi[a]);
        }
        forEachCell(from, to, action);
    };
    for (const TriangleBox& box : boxes) {
        if (!box.always) {
            forEachCellOf(box, [&](std::size_t cell) { ++cellStart[cell + 1]; });
        }
    }
    for (std::size_t c = 0; c < cellTotal; ++c) {
        cellStart[c + 1] += cellStart[c];
    }
    cellTriangles.resize(static_cast<std::size_t>(cellStart[cellTotal]));
    std::vector<std::int32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (int i = 0; i < count; ++i) {
        const TriangleBox& box = boxes[static_cast<std::size_t>(i)];
        if (!box.always) {
            forEachCellOf(box, [&](std::size_t cell) {
                cellTriangles[static_cast<std::size_t>(fill[cell]++)] = i;
            });
        }
    }
}

int CollisionGrid::cellOf(int a, double x) const {
    // Subtraction and multiplication by a non-negative number are monotone in floating
    // point, so a box's first and last cell enclose the cell of every point in it.
    const double u = (x - origin[a]) * inverseCellSize[a];
    if (!(u > 0.0)) {
        return 0;
    }
    if (u >= cells[a]) {
        return cells[a] - 1;
    }
    return static_cast<int>(u);
}

bool CollisionGrid::reaches(const TriangleBox& box, const double lo[3], const double hi[3],
                            double reach, double margin) const {
    if (box.always) {
        return true;
    }
    const double grow = reach * (1.0 + box.frameTilt) + box.sliverFactor * margin + box.frameSlack;
    for (int a = 0; a < 3; ++a) {
        if (box.lo[a] - grow > hi[a] || box.hi[a] + grow < lo[a]) {
            return false;
        }
    }
    return true;
}

void CollisionGrid::allCandidates(const double lo[3], const double hi[3], double reach,
                                  double margin, std::vector<std::int32_t>& out) const {
    for (int i = 0; i < triangleCount(); ++i) {
        if (reaches(boxes[static_cast<std::size_t>(i)], lo, hi, reach, margin)) {
            out.push_back(i);
        }
    }
}

void CollisionGrid::candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                               std::vector<std::int32_t>& out) const {
    out.clear();

    // How far from the segment a contact can be reported (see the top of this file).
    const double scale = std::max({vertexScale, largestMagnitude(start), largestMagnitude(end)});
    const double linear = linearErrorPerUnit * scale;
    const double quadratic = quadraticErrorPerUnit2 * scale * scale;
    const double contactDistance = std::fabs(static_cast<double>(radius)) + linear;
    const double reach = std::sqrt(contactDistance * contactDistance + quadratic) + linear;
    const double margin = static_cast<double>(insideMargin) + linear;

    // A query that is not finite gets every triangle, as the plain scan would test them.
    if (!std::isfinite(reach) || !std::isfinite(margin) || !start.isFinite() || !end.isFinite()) {
        for (int i = 0; i < triangleCount(); ++i) {
            out.push_back(i);
        }
        return;
    }

    // The segment's box, and the cells that any reachable triangle box overlaps.
    double lo[3];
    double hi[3];
    int from[3];
    int to[3];
    long long cellsCovered = 1;
    const double cellReach =
        reach * (1.0 + largestFrameTilt) + largestSliverFactor * margin + largestFrameSlack;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(start[a], end[a]);
        hi[a] = std::max(start[a], end[a]);
        from[a] = cellOf(a, lo[a] - cellReach);
        to[a] = cellOf(a, hi[a] + cellReach);
        cellsCovered *= to[a] - from[a] + 1;
    }

    // A query that covers more cells than there are triangles checks each triangle once.
    if (cellsCovered > triangleCount()) {
        allCandidates(lo, hi, reach, margin, out);
        return;
    }

    forEachCell(from, to, [&](std::size_t cell) {
        for (std::int32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
            const std::int32_t i = cellTriangles[static_cast<std::size_t>(k)];
            if (reaches(boxes[static_cast<std::size_t>(i)], lo, hi, reach, margin)) {
                out.push_back(i);
            }
        }
    });
    out.insert(out.end(), alwaysVisited.begin(), alwaysVisited.end());

    // A triangle that spans several cells was found once per cell: list order, once each.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

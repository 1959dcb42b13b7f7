#include "physics/CollisionGrid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "geometry/Triangle.h"
#include "physics/SearchErrorBounds.h"
#include "world/Patch.h"

// Why the grid lists every triangle that can report a contact, and the glossary of its
// lengths: docs/collision-search.md.

using namespace searchError;

namespace {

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

// The contact tests run on floats. They take the ball's offsets from a triangle's vertices,
// turn them into the triangle's frames, and square them; the root solver squares the
// products again (b * b - 4 a c). Near the range of floats these overflow to infinity or
// NaN, where no rounding bound of docs/collision-search.md (I4) holds and a test can report
// a contact that the exact geometry does not have: such a query gets every triangle, as
// the plain scan tests them. With S the largest coordinate of the segment's ends and V
// that of the bounded triangles' vertices, every offset (at most S + V), displacement (at
// most 2 S), frame coordinate (three products with a rotation's entries, at most about
// 3.01 (S + V)) and difference of two of them (the edge test's motion in its frame, about
// 6.02 (S + V)) is at most F = floatOffsetFactor (S + V); every coefficient and
// discriminant of a test is at most 72 (F^2 + r^2)^2 (the vertex test's 36 F^4 + 12 F^2
// (3 F^2 + r^2)), and floatQuarticFactor = 128 leaves room for the roundings on the way.
constexpr double floatOffsetFactor = 8.0;
constexpr double floatQuarticFactor = 128.0;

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
        box = TriangleBox::of(triangle, i);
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

    // The face and edge tests (docs/collision-search.md, I4): their linear error is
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

    // The vertex tests (docs/collision-search.md, I4): a reported contact has the vertex at a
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

    // Whether every value of the float tests stays finite (see floatOffsetFactor).
    double segmentScale = 0.0;
    double vertexScale = 0.0;
    for (int a = 0; a < 3; ++a) {
        segmentScale = std::max({segmentScale, std::fabs(query.lo[a]), std::fabs(query.hi[a])});
        vertexScale = std::max(vertexScale, axisVertexScale[a]);
    }
    const double offsetBound = floatOffsetFactor * (segmentScale + vertexScale);
    const double squares = offsetBound * offsetBound + query.radius * query.radius;
    query.floatsFinite =
        floatQuarticFactor * squares * squares <= double{std::numeric_limits<float>::max()};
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

    // How far from the segment a contact can be reported (docs/collision-search.md, I4).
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

    // A query that is not finite, or whose float tests may overflow, gets every triangle,
    // with no bound, as the plain scan would test them.
    if (!std::isfinite(query.reach) || !std::isfinite(query.margin) || !start.isFinite() ||
        !end.isFinite() || !query.floatsFinite) {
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

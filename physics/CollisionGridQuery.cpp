#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/CollisionGrid.h"
#include "physics/SearchErrorBounds.h"

// The error model of one query: how far from the segment each test can report a contact
// (docs/collision-search.md, I4, I5 and I7), and the reaches that the walk and the
// per-triangle tests take from it.

using namespace searchError;

namespace {

// A segment no longer than this many vertex reaches is short: its box is small enough to
// leave out some vertices and edges of a triangle, and its triangles' bounds lie so near 0
// that they would spare no test, so none is taken.
constexpr double shortSegmentReaches = 2.0;

// A segment that moves more than this many cell reaches across x and z has the boxes
// beside it rejected by their distance across it.
constexpr double acrossLengthReaches = 2.0;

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

}  // namespace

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
    const double tilted = 1.0 + largestBoundedFrameTilt;
    const double slope = (2.0 * linearErrorPerUnit + std::sqrt(quadraticErrorPerUnit2)) * tilted +
                         largestBoundedSliverFactor * linearErrorPerUnit;
    const double growthAtZero = query.radius * tilted +
                                largestBoundedSliverFactor * std::fabs(double{insideMargin}) +
                                largestBoundedFrameSlack;
    const double localScale =
        slope < 1.0 ? (length + largestBoundedEdge + growthAtZero) / (1.0 - slope) : HUGE_VAL;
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

void CollisionGrid::setFeatureReach(Query& query, FeatureReach& reach) const {
    const double vertexReach = vertexGrowth(query);
    reach.vertex = vertexReach;
    const double squaredLength = query.delta[0] * query.delta[0] + query.delta[1] * query.delta[1] +
                                 query.delta[2] * query.delta[2];
    reach.shortSegment =
        squaredLength <= shortSegmentReaches * shortSegmentReaches * vertexReach * vertexReach;
    query.takesBounds = !reach.shortSegment;
    const double edgeReach =
        query.localReach * (1.0 + largestBoundedFrameTilt) + largestBoundedFrameSlack;
    for (int a = 0; a < 3; ++a) {
        reach.vertexLo[a] = query.lo[a] - vertexReach;
        reach.vertexHi[a] = query.hi[a] + vertexReach;
        reach.edgeLo[a] = query.lo[a] - edgeReach;
        reach.edgeHi[a] = query.hi[a] + edgeReach;
    }
}

void CollisionGrid::setCellWalk(Query& query, bool shortSegment) const {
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
    query.acrossUsed = !shortSegment && acrossLength > acrossLengthReaches * reachOfCells;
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
}

double CollisionGrid::cellReach(const Query& query) const {
    return std::max(query.vertexReach, query.localReach * (1.0 + largestBinnedFrameTilt) +
                                           largestBinnedSliverFactor * query.margin +
                                           largestBinnedFrameSlack);
}

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "physics/CollisionGrid.h"
#include "physics/CollisionGridLayout.h"
#include "physics/SearchErrorBounds.h"

// The walk: which triangles a query lists. Its four ways through the binned boxes are none
// (all below the ball), every box once, row by row, and row by row clipped to a long
// slanted segment; the unbounded and wide triangles come after. A segment that crosses
// many cells is walked instead piece by piece from its start, as the search asks for the
// pieces. Why the walk leaves out no triangle that a test can touch:
// docs/collision-search.md, I4 and I12.

using namespace collisionGridLayout;
using searchError::earliestContactSafety;
using searchError::positionRounding;
using searchError::timeRounding;

namespace {

// A long slanted segment walks, in each of up to clippedRows rows of cells, only the cells
// beside the part of it that passes the row; worth it only when a row spans at least
// clippedRowCells cells (fewer are read about as fast as their bounds are found).
constexpr int clippedRows = 64;
constexpr int clippedRowCells = 8;

// A long segment is walked in pieces that each cross about cellsPerPiece cells along its
// longest way, and in mostPieces at most.
constexpr double cellsPerPiece = 4.0;
constexpr int mostPieces = 256;
// A segment of fewer pieces is walked whole: its pieces would spare less than keeping
// their candidates apart costs.
constexpr int fewestPieces = 3;

// The boxes a walk gathers with their slots on the stack (8 KiB of them); more go to the
// heap.
constexpr std::size_t slotsOnStack = 2048;

}  // namespace

void CollisionGrid::candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                               std::vector<std::int32_t>& out) const {
    std::vector<Candidate> found;
    FeatureReach reach;
    candidates(start, end, radius, insideMargin, found, reach);
    out.clear();
    for (const Candidate& c : found) {
        out.push_back(c.triangle);
    }
}

void CollisionGrid::candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                               std::vector<Candidate>& out, FeatureReach& reach) const {
    Query query;
    listCandidates<false>(query, start, end, radius, insideMargin, nullptr, out, reach);
}

void CollisionGrid::candidatesByPiece(Vector3 start, Vector3 end, float radius,
                                      float insideMargin, PieceWalk& walk,
                                      std::vector<Candidate>& out, FeatureReach& reach) const {
    walk.clear();
    listCandidates<true>(walk.query, start, end, radius, insideMargin, &walk, out, reach);
}

template <bool byPieces>
void CollisionGrid::listCandidates(Query& query, Vector3 start, Vector3 end, float radius,
                                   float insideMargin, PieceWalk* walk,
                                   std::vector<Candidate>& out, FeatureReach& reach) const {
    out.clear();

    // How far from the segment a contact can be reported (docs/collision-search.md, I4).
    setQuery(query, start, end, radius, insideMargin);
    setFeatureReach(query, reach);

    // A query that is not finite, or whose float tests may overflow, gets every triangle,
    // with no bound, as the plain scan would test them.
    if (!std::isfinite(query.reach) || !std::isfinite(query.margin) || !start.isFinite() ||
        !end.isFinite() || !query.floatsFinite) {
        for (std::int32_t i = 0; i < count; ++i) {
            out.push_back({i, true, 0.0});
        }
        return;
    }

    setCellWalk(query, reach.shortSegment);
    if constexpr (byPieces) {
        const int pieces = piecesOf(query);
        if (pieces >= fewestPieces) {
            // The pieces' boxes are grown by the cell reach widened as the bounds widen the
            // growth (docs/collision-search.md, I8 and I12), so that a triangle first listed
            // by a later piece reports no contact before that piece starts even with the
            // errors doubled. The binned triangles come piece by piece (walkPiece).
            walk->pieceCount = pieces;
            walk->grow = query.radius +
                         earliestContactSafety * std::max(query.cellReach - query.radius, 0.0);
            walkUnbinned(query, out);
            return;
        }
    }
    if (!missesBinned(query)) {
        int from[2];
        int to[2];
        cellRange(query, from, to);
        const long long cellsCovered =
            static_cast<long long>(to[0] - from[0] + 1) * (to[1] - from[1] + 1);
        if (allBelow(from, to, query.cellLo[1])) {
            // As under a ball in flight: no box in these cells comes up to the cell reach.
        } else if (cellsCovered > static_cast<long long>(cellBoxes.size())) {
            // A query that covers more cells than there are boxes checks each box once.
            walkEveryBox(query, out);
        } else {
            walkRows(from, to, query, out);
        }
    }
    walkUnbinned(query, out);

    // List order.
    std::sort(out.begin(), out.end(),
              [](const Candidate& a, const Candidate& b) { return a.triangle < b.triangle; });
}

double CollisionGrid::PieceWalk::nextBound() const {
    return done() ? HUGE_VAL : static_cast<double>(next) / pieceCount - timeRounding;
}

void CollisionGrid::walkPiece(PieceWalk& walk, std::vector<Candidate>& out) const {
    assert(!walk.done());
    const Query& query = walk.query;
    const int piece = walk.next++;
    // The segment's points at the piece's two ends, computed as every piece computes them,
    // so that consecutive pieces share their end points to the bit.
    const double t0 = static_cast<double>(piece) / walk.pieceCount;
    const double t1 = static_cast<double>(piece + 1) / walk.pieceCount;
    double lo[3];
    double hi[3];
    for (int a = 0; a < 3; ++a) {
        const double p0 = query.start[a] + t0 * query.delta[a];
        const double p1 = query.start[a] + t1 * query.delta[a];
        const double slack =
            positionRounding * (std::fabs(query.start[a]) + std::fabs(query.delta[a]) + walk.grow);
        lo[a] = std::min(p0, p1) - walk.grow - slack;
        hi[a] = std::max(p0, p1) + walk.grow + slack;
    }
    double lastLo[3];
    double lastHi[3];
    std::copy(std::begin(walk.lastLo), std::end(walk.lastLo), lastLo);
    std::copy(std::begin(walk.lastHi), std::end(walk.lastHi), lastHi);
    std::copy(std::begin(lo), std::end(lo), walk.lastLo);
    std::copy(std::begin(hi), std::end(hi), walk.lastHi);

    for (int a = 0; a < 3; ++a) {
        if (binnedLo[a] > hi[a] || binnedHi[a] < lo[a]) {
            return;
        }
    }
    int from[2];
    int to[2];
    cellsAround(lo, hi, 0.0, from, to);
    if (allBelow(from, to, lo[1])) {
        return;
    }
    // Along a straight segment the pieces' grown boxes follow one another on every axis,
    // so a box that meets piece k and not piece k - 1 meets no piece before k either.
    const bool first = piece == 0;
    for (int z = from[1]; z <= to[1]; ++z) {
        const std::size_t row = static_cast<std::size_t>(z) * cells[0];
        const std::int32_t begin = cellStart[row + static_cast<std::size_t>(from[0])];
        const std::int32_t end = cellStart[row + static_cast<std::size_t>(to[0]) + 1];
        for (std::int32_t k = begin; k < end; ++k) {
            const TriangleBox& box = cellBoxes[static_cast<std::size_t>(k)];
            if (meets(box, lo, hi) && (first || !meets(box, lastLo, lastHi)) &&
                (!query.acrossUsed || withinReachAcross(box, query))) {
                addIfReached(box, query, out);
            }
        }
    }
}

void CollisionGrid::walkUnbinned(const Query& query, std::vector<Candidate>& out) const {
    for (const TriangleBox& box : unbinnedBoxes) {
        addIfReached(box, query, out);
    }
}

int CollisionGrid::piecesOf(const Query& query) const {
    if (!query.takesBounds) {
        return 1;
    }
    return static_cast<int>(std::clamp(std::ceil(cellsCrossed(query.delta) / cellsPerPiece),
                                       1.0, static_cast<double>(mostPieces)));
}

double CollisionGrid::cellsCrossed(const double (&delta)[3]) const {
    // Along the segment's longest way across x and z. (A drop that falls through many
    // cells' heights over few cells finds its column in one walk, and most often tests its
    // few candidates in list order, without bounds.)
    return std::max(std::fabs(delta[0]) * inverseCellSize[0],
                    std::fabs(delta[2]) * inverseCellSize[1]);
}

bool CollisionGrid::mayCrossManyCells(Vector3 start, Vector3 end) const {
    // The deltas as setQuery takes them, so that this and piecesOf agree to the bit.
    const double delta[3] = {static_cast<double>(end.x) - start.x,
                             static_cast<double>(end.y) - start.y,
                             static_cast<double>(end.z) - start.z};
    return cellsCrossed(delta) > (fewestPieces - 1) * cellsPerPiece;
}

bool CollisionGrid::missesBinned(const Query& query) const {
    bool misses = false;
    for (int a = 0; a < 3; ++a) {
        misses = misses || binnedLo[a] - query.cellReach > query.hi[a] ||
                 binnedHi[a] + query.cellReach < query.lo[a];
    }
    return misses;
}

void CollisionGrid::cellRange(const Query& query, int (&from)[2], int (&to)[2]) const {
    cellsAround(query.lo, query.hi, query.cellReach, from, to);
}

void CollisionGrid::cellsAround(const double (&lo)[3], const double (&hi)[3], double grow,
                                int (&from)[2], int (&to)[2]) const {
    for (int g = 0; g < 2; ++g) {
        const int a = gridAxis[g];
        const double widest = grow + largestHalfExtent[g];
        const double slack = positionRounding * (std::fabs(lo[a]) + std::fabs(hi[a]) + widest);
        from[g] = cellOf(g, lo[a] - widest - slack);
        to[g] = cellOf(g, hi[a] + widest + slack);
    }
}

void CollisionGrid::walkEveryBox(const Query& query, std::vector<Candidate>& out) const {
    for (const TriangleBox& box : cellBoxes) {
        if (withinCellReach(box, query) && (!query.acrossUsed || withinReachAcross(box, query))) {
            addIfReached(box, query, out);
        }
    }
}

void CollisionGrid::walkRows(const int (&from)[2], const int (&to)[2], const Query& query,
                             std::vector<Candidate>& out) const {
    // The cells of one row from from[0] to to[0] hold their boxes side by side. The slots of
    // the boxes within the cell reach are gathered first, without a branch on their
    // coordinates, so that the loads of every row are under way together; then each one
    // gathered is bounded into the list.
    //
    // Along a long slanted segment each row takes only the cells beside the part of the
    // segment that passes it (for as many rows as rowRanges holds).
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
            walked +=
                static_cast<std::size_t>(cellStart[row + static_cast<std::size_t>(to[0]) + 1] -
                                         cellStart[row + static_cast<std::size_t>(from[0])]);
        }
    }
    // The slots into cellBoxes of the boxes gathered: on the stack for a walk of up to
    // slotsOnStack boxes, which is most, and on the heap for a wider one, whose bounds cost
    // far more than the allocation.
    std::array<std::int32_t, slotsOnStack> stackSlots;
    std::vector<std::int32_t> heapSlots;
    std::int32_t* slots = stackSlots.data();
    if (walked > slotsOnStack) {
        heapSlots.resize(walked);
        slots = heapSlots.data();
    }
    std::size_t gathered = 0;
    for (int z = from[1]; z <= to[1]; ++z) {
        const std::size_t r = static_cast<std::size_t>(z - from[1]);
        const std::size_t row = static_cast<std::size_t>(z) * cells[0];
        const std::int32_t first =
            clipped ? rowRanges[2 * r] : cellStart[row + static_cast<std::size_t>(from[0])];
        const std::int32_t last =
            clipped ? rowRanges[2 * r + 1] : cellStart[row + static_cast<std::size_t>(to[0]) + 1];
        for (std::int32_t k = first; k < last; ++k) {
            slots[gathered] = k;
            gathered += withinCellReach(cellBoxes[static_cast<std::size_t>(k)], query);
        }
    }
    const std::size_t listed = out.size();
    out.resize(listed + gathered);
    std::size_t kept = listed;
    for (std::size_t g = 0; g < gathered; ++g) {
        const TriangleBox& box = cellBoxes[static_cast<std::size_t>(slots[g])];
        if (!query.acrossUsed || withinReachAcross(box, query)) {
            kept += boundIfReached(box, query, out[kept]);
        }
    }
    out.resize(kept);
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

bool CollisionGrid::allBelow(const int (&from)[2], const int (&to)[2], double y) const {
    for (int z = from[1] / cellsPerBlock; z <= to[1] / cellsPerBlock; ++z) {
        for (int x = from[0] / cellsPerBlock; x <= to[0] / cellsPerBlock; ++x) {
            if (blockTop[blockOf(x * cellsPerBlock, z * cellsPerBlock)] >= y) {
                return false;
            }
        }
    }
    return true;
}

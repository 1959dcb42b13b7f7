#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "math/Vector3.h"
#include "physics/CollisionGridLayout.h"
#include "physics/FeatureReach.h"
#include "physics/TriangleBox.h"

class Patch;
class Triangle;

// A uniform grid across x and z over a list of triangles (a patch's, or every patch's of a
// terrain), so that the collision search runs the contact tests only on triangles near the
// swept ball instead of on all of them. Each triangle is kept in the one cell of its box's
// centre, with its box; a query walks the cells within the widest box and reach of it.
//
// The grid is conservative: candidates() lists every triangle for which any of the seven
// contact tests (face, three vertices, three edges) could return a time below 1, in
// ascending list order, and possibly some for which none does. The collision search may
// therefore skip every other triangle without changing its result; see candidates().
//
// Built once from triangles that no longer change; it keeps its own copy of their boxes
// and does not point to them.
class CollisionGrid {
  public:
    // A triangle that the ball might touch, and a time (a fraction of the segment) before
    // which none of its seven tests reports a contact: each returns 1 or a time not below
    // the bound. 0 where no bound is known. (A triangle whose bound would be infinite, as the
    // segment passes it by and its tests all return 1, is not listed at all.)
    struct Candidate {
        // Left unset: the walk sizes its list to every box it may keep before it knows which
        // ones it keeps, and writes only those.
        Candidate() {}
        Candidate(std::int32_t triangle, bool unbounded, double bound)
            : triangle(triangle), unbounded(unbounded), bound(bound) {}

        // The triangle's number in the list the grid was built from.
        std::int32_t triangle;
        // An unbounded triangle: nothing is known of how far its tests reach.
        bool unbounded;
        double bound;
    };

    // Over the triangles of the patch, numbered as the patch numbers them.
    explicit CollisionGrid(const Patch& patch);
    // Over the given triangles, numbered by their place in the list.
    explicit CollisionGrid(const std::vector<const Triangle*>& triangles);
    // Over triangleCount triangles, triangle i being triangleAt(i), which is called once for
    // each i, in ascending order: a caller that walks its own lists needs no list of them.
    using TriangleAt = std::function<const Triangle&(std::int32_t)>;
    CollisionGrid(std::int32_t triangleCount, const TriangleAt& triangleAt);

    // Fills out with the numbers, ascending and each once, of the triangles that a ball of
    // the given radius, whose centre moves from start to end, might touch. insideMargin is
    // the margin of the face test's inside checks (the engine's insideMargin).
    void candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                    std::vector<std::int32_t>& out) const;
    // The same triangles, each with its bound on the earliest contact, and how far the
    // tests of their vertices and edges reach.
    void candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                    std::vector<Candidate>& out, FeatureReach& reach) const;

    class PieceWalk;
    // Lists the candidates as candidates() does, except for a long segment that crosses
    // many cells: then walk.pieces() is above 0, out holds only the unbinned triangles
    // reached (in list order), and walkPiece() lists the binned ones piece by piece, from
    // the segment's start to its end (docs/collision-search.md, I12).
    void candidatesByPiece(Vector3 start, Vector3 end, float radius, float insideMargin,
                           PieceWalk& walk, std::vector<Candidate>& out,
                           FeatureReach& reach) const;
    // Whether the segment from start to end crosses enough cells across x and z to be
    // walked by pieces: false only for a segment that candidatesByPiece walks whole, which
    // candidates() lists as it does.
    bool mayCrossManyCells(Vector3 start, Vector3 end) const;
    // Appends the binned triangles that the walk's next piece reaches and no earlier piece
    // did, each with its bound (in no particular order), and moves to the piece after it.
    void walkPiece(PieceWalk& walk, std::vector<Candidate>& out) const;

    // The cell of coordinate x on a row of cells from origin, clamped to the row:
    // non-decreasing in x.
    static int clampedCell(double x, double origin, double inverseCellSize, int cells);

    // A key below 2^localityKeyBits that orders segments by the cell of their midpoint,
    // along a curve through the cells that visits neighbouring cells close together (the
    // bits of the cell's x and z interleaved): sorted by it, segments near one another come
    // close together.
    static constexpr int localityKeyBits = 24;
    std::uint32_t localityKey(Vector3 start, Vector3 end) const;

    std::int32_t triangleCount() const { return count; }
    std::int32_t cellCount() const { return cells[0] * cells[1]; }

  private:
    // The grid's cells lie across x and z (a terrain lies across them): grid axis g is
    // world axis gridAxis[g].
    static constexpr int gridAxis[2] = {0, 2};
    // Cell index along grid axis g of a coordinate, clamped to the grid: non-decreasing
    // in x.
    int cellOf(int g, double x) const;
    // The centre of the box along world axis a.
    static double centreOf(const TriangleBox& box, int a);

    // Building (CollisionGridCells.cpp). Every triangle's box, with the scales and maxima of
    // the bounded ones; and their mean extent across x and z.
    std::vector<TriangleBox> measureBoxes(const TriangleAt& triangleAt, double& meanExtent);
    // Whether a bounded box is wide: kept out of the cells and tested by every query.
    static bool isWide(const TriangleBox& box, double meanExtent);
    // Keeps the unbounded and wide boxes aside, takes the maxima and extents of the binned
    // ones and sizes the cells over their centres.
    void chooseCells(const std::vector<TriangleBox>& boxes, double meanExtent);
    // Puts the binned boxes into their cells and notes the top of each block.
    void fillCells(std::vector<TriangleBox> boxes, double meanExtent);

    // The segment from start along delta, its box lo..hi, and how far from it a contact
    // can be reported (docs/collision-search.md, I4).
    struct Query {
        double start[3];
        double delta[3];
        // 1 / delta, infinite on an axis along which the segment does not move.
        double inverseDelta[3];
        double lo[3];
        double hi[3];
        // Room for the rounding of the bounds: of a slab along each axis, and of the band
        // along a triangle's normal.
        double slabRounding[3];
        double bandRounding;
        // The cell reach, and the box lo..hi grown by it (and a hair for rounding): a
        // binned triangle whose vertex box it does not meet cannot be reached.
        double cellReach;
        double cellLo[3];
        double cellHi[3];
        // How far from the segment any test can report a contact: bounds the cells walked.
        double reach;
        double margin;
        // The reach of the face and edge tests, whose rounding is of the size of the
        // ball's offsets from the triangle's vertices (docs/collision-search.md, I4).
        double localReach;
        // The reach of the vertex tests, whose rounding is of the size of the ball's offset
        // from the vertex and its displacement.
        double vertexReach;
        // |radius| and the face and edge tests' linear rounding bound.
        double radius;
        double linear;
        // Whether no value of the float tests of a bounded triangle can overflow: only then
        // do the rounding bounds hold (docs/collision-search.md, I5).
        bool floatsFinite;
        // Whether the candidates' bounds are taken (not for a short segment).
        bool takesBounds;
        // Whether the boxes of binned triangles are first rejected by their distance
        // across the segment; and, seen from above (across x and z), the unit vector
        // square to the segment, its components' magnitudes, its product with the start,
        // and how far from that a box of a binned triangle may lie and still be reached
        // (the cell reach and a hair).
        double across[2];
        double acrossMagnitude[2];
        double acrossStart;
        double acrossReach;
        bool acrossUsed;
    };

    // candidates() and candidatesByPiece() in one: the error model, the feature reach and
    // the cell walk of the query; then, for a segment walked by pieces (byPieces, into
    // walk), its unbinned triangles alone, and for any other the whole walk.
    template <bool byPieces>
    void listCandidates(Query& query, Vector3 start, Vector3 end, float radius,
                        float insideMargin, PieceWalk* walk, std::vector<Candidate>& out,
                        FeatureReach& reach) const;
    // Appends the unbinned triangles that the whole segment reaches.
    void walkUnbinned(const Query& query, std::vector<Candidate>& out) const;
    // How many pieces a segment is walked in: one (not by pieces) unless it crosses many
    // cells.
    int piecesOf(const Query& query) const;
    // The cells a segment that moves by delta crosses along its longest way across x and z.
    double cellsCrossed(const double (&delta)[3]) const;

    // The error model of one query (CollisionGridQuery.cpp). The segment, the reaches and
    // the margin of a query against this grid's triangles.
    void setQuery(Query& query, Vector3 start, Vector3 end, float radius, float insideMargin) const;
    // Whether the segment is short, and the reaches of its vertex and edge tests.
    void setFeatureReach(Query& query, FeatureReach& reach) const;
    // The cell reach, the segment's box grown by it, and the test across the segment.
    void setCellWalk(Query& query, bool shortSegment) const;
    // How far from the box of the binned triangles a contact can be reported.
    double cellReach(const Query& query) const;
    // How far from the triangle's vertex box its face and edge tests, its vertex tests, and
    // any of them can report a contact.
    static double faceEdgeGrowth(const TriangleBox& box, const Query& query);
    static double vertexGrowth(const Query& query) { return query.vertexReach; }
    static double growth(const TriangleBox& box, const Query& query) {
        return std::max(vertexGrowth(query), faceEdgeGrowth(box, query));
    }

    // The walk over the cells (CollisionGridWalk.cpp). Whether the segment's box grown by
    // the cell reach meets the vertex box: a quick rejection of binned triangles, whose
    // growth is never larger.
    static bool withinCellReach(const TriangleBox& box, const Query& query) {
        return meets(box, query.cellLo, query.cellHi);
    }
    // Whether the vertex box meets the box lo .. hi.
    static bool meets(const TriangleBox& box, const double (&lo)[3], const double (&hi)[3]) {
        return (box.lo[0] <= hi[0]) & (box.hi[0] >= lo[0]) & (box.lo[1] <= hi[1]) &
               (box.hi[1] >= lo[1]) & (box.lo[2] <= hi[2]) & (box.hi[2] >= lo[2]);
    }
    // Whether the segment lies beyond the box of every binned triangle by more than the
    // cell reach.
    bool missesBinned(const Query& query) const;
    // The cells from .. to whose binned boxes may come within the cell reach.
    void cellRange(const Query& query, int (&from)[2], int (&to)[2]) const;
    // The cells from .. to whose binned boxes may come within grow of the box lo .. hi
    // across x and z (binned boxes are kept by their centres).
    void cellsAround(const double (&lo)[3], const double (&hi)[3], double grow, int (&from)[2],
                     int (&to)[2]) const;
    // Appends the binned triangles reached: checking every box once (walkEveryBox), or row
    // by row of the cells from .. to (walkRows), each row clipped to the part of a long
    // slanted segment that passes it when that pays.
    void walkEveryBox(const Query& query, std::vector<Candidate>& out) const;
    void walkRows(const int (&from)[2], const int (&to)[2], const Query& query,
                  std::vector<Candidate>& out) const;
    // The boxes [first, last) of row z that a long slanted segment walks: those of the
    // cells from[0] .. to[0] beside the part of the segment that passes the row.
    void clippedRowBoxes(int z, const int (&from)[2], const int (&to)[2], const Query& query,
                         std::int32_t& first, std::int32_t& last) const;
    // The block of cell (x, z).
    std::size_t blockOf(int x, int z) const;
    // Whether every box in the cells from .. to lies below the height y, as their blocks'
    // highest boxes show.
    bool allBelow(const int (&from)[2], const int (&to)[2], double y) const;
    // Whether the line of the segment, seen from above, passes within the cell reach of the
    // box: a quick rejection of binned triangles (whose growth is never larger) beside a
    // long slanted segment, whose box holds many that it passes far from. (Twice the
    // distance, from the box's centre and half extents doubled, which is exact.)
    static bool withinReachAcross(const TriangleBox& box, const Query& query) {
        const double twiceOffset = query.across[0] * (double{box.lo[0]} + box.hi[0]) +
                                   query.across[1] * (double{box.lo[2]} + box.hi[2]) -
                                   2.0 * query.acrossStart;
        const double twiceReach = query.acrossMagnitude[0] * (double{box.hi[0]} - box.lo[0]) +
                                  query.acrossMagnitude[1] * (double{box.hi[2]} - box.lo[2]) +
                                  2.0 * query.acrossReach;
        return std::fabs(twiceOffset) <= twiceReach;
    }

    // The bounds (CollisionGridBound.cpp). A lower bound on the time of a triangle's
    // earliest contact, for tests that report contacts within widened of its vertex box;
    // infinite when the segment never comes within grow (at most widened) of it.
    static double contactTimeLowerBound(const TriangleBox& box, const Query& query, double grow,
                                        double widened);
    // Whether the segment comes within grow of the vertex box, of the band along the
    // normal and of the half-space across the longest edge, each on its own: false only
    // when the segment never comes within grow of the triangle (a test cheaper than the
    // window of contactTimeLowerBound, for a short segment, which takes no bound).
    static bool nearEachBound(const TriangleBox& box, const Query& query, double grow);
    // When the segment comes within its growth of the triangle, sets out to the triangle
    // with its bound and returns true; addIfReached appends it to the list instead.
    static bool boundIfReached(const TriangleBox& box, const Query& query, Candidate& out);
    static void addIfReached(const TriangleBox& box, const Query& query,
                             std::vector<Candidate>& out);

    std::int32_t count = 0;
    // The triangles kept out of the cells, ascending: the wide ones, which every query tests
    // by their box, and the unbounded ones, which it lists without one.
    std::vector<TriangleBox> unbinnedBoxes;
    // The largest coordinate magnitude of the vertices of the bounded triangles, per axis:
    // it scales the rounding bounds of the grid's own positions.
    double axisVertexScale[3] = {0.0, 0.0, 0.0};
    // The largest sliverFactor, frameSlack and frameTilt of the binned triangles.
    double largestBinnedSliverFactor = 0.0;
    double largestBinnedFrameSlack = 0.0;
    double largestBinnedFrameTilt = 0.0;
    // The longest edge of the bounded triangles (binned and wide), and their largest frame
    // tilt, frame slack and sliver factor.
    double largestBoundedEdge = 0.0;
    double largestBoundedFrameTilt = 0.0;
    double largestBoundedFrameSlack = 0.0;
    double largestBoundedSliverFactor = 0.0;

    // The box of the vertex boxes of the binned triangles (empty when there are none, so
    // that every query misses it), and the largest half extent of one along the grid's axes.
    double binnedLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double binnedHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double largestHalfExtent[2] = {0.0, 0.0};
    // Cells over the centres of the binned boxes, x fastest.
    double origin[2] = {0.0, 0.0};
    double inverseCellSize[2] = {0.0, 0.0};
    int cells[2] = {1, 1};
    // Cell c holds the boxes cellBoxes[cellStart[c] .. cellStart[c + 1]), ascending, of the
    // triangles whose box has its centre in it.
    std::vector<std::int32_t> cellStart;
    std::vector<TriangleBox> cellBoxes;
    // The highest y of the boxes in each block of cellsPerBlock cells square (see
    // CollisionGridCells.cpp), blocks[0] to a row; -infinity for none.
    int blocks[2] = {1, 1};
    std::vector<float> blockTop;
};

// A long segment's walk through the grid piece by piece, from its start to its end
// (docs/collision-search.md, I12). The pieces are equal spans of time; piece k's box is
// the box of the segment's points at its two ends, grown by the widened cell reach and a
// hair for rounding, and it lists the binned triangles whose vertex box meets it and not
// the grown box of piece k - 1. No binned triangle listed later can report a contact
// before the next piece's start: until then the segment stays farther from its box than
// any of its tests reaches.
class CollisionGrid::PieceWalk {
  public:
    // 0 when the segment is not walked by pieces.
    int pieces() const { return pieceCount; }
    // No pieces: a walk that candidates() did whole.
    void clear() {
        pieceCount = 0;
        next = 0;
    }
    bool done() const { return next >= pieceCount; }
    // A lower bound on every time that the triangles listed by the pieces still to walk
    // can report; infinite once every piece is walked.
    double nextBound() const;

  private:
    friend class CollisionGrid;
    Query query;
    int pieceCount = 0;
    int next = 0;
    // How far the pieces' boxes are grown, and the grown box of the piece walked last.
    double grow = 0.0;
    double lastLo[3] = {0.0, 0.0, 0.0};
    double lastHi[3] = {0.0, 0.0, 0.0};
};

// The helpers that every query calls many times, inline for the walk and the bounds.

inline std::size_t CollisionGrid::blockOf(int x, int z) const {
    return static_cast<std::size_t>(z / collisionGridLayout::cellsPerBlock) *
               static_cast<std::size_t>(blocks[0]) +
           static_cast<std::size_t>(x / collisionGridLayout::cellsPerBlock);
}

inline double CollisionGrid::centreOf(const TriangleBox& box, int a) {
    // Exact: the sum of two floats and its half are representable in double.
    return 0.5 * (static_cast<double>(box.lo[a]) + static_cast<double>(box.hi[a]));
}

inline int CollisionGrid::clampedCell(double x, double origin, double inverseCellSize, int cells) {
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

inline int CollisionGrid::cellOf(int a, double x) const {
    return clampedCell(x, origin[a], inverseCellSize[a], cells[a]);
}

inline double CollisionGrid::faceEdgeGrowth(const TriangleBox& box, const Query& query) {
    return query.localReach * (1.0 + BoundCode::value(box.frameTilt)) +
           BoundCode::value(box.sliverFactor) * query.margin + BoundCode::value(box.frameSlack);
}

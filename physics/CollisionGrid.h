#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"

class Patch;
class Triangle;

// A uniform grid over the triangles of one patch, so that the collision search runs the
// contact tests only on triangles near the swept ball instead of on all of them.
//
// The grid is conservative: candidates() lists every triangle for which any of the seven
// contact tests (face, three vertices, three edges) could return a time below 1, in
// ascending list order, and possibly some for which none does. The collision search may
// therefore skip every other triangle without changing its result; see candidates().
//
// Built once from a patch whose triangles no longer change; it keeps its own copy of the
// triangles' boxes and does not point into the patch, so copies of the patch share it.
class CollisionGrid {
  public:
    // A triangle that the ball might touch, and two times (fractions of the segment): its
    // vertex tests report no contact before vertexBound, its face and edge tests none
    // before faceEdgeBound; each such test returns 1 or a time not below its bound. 0 where
    // no bound is known; infinite where the segment passes by and the tests all return 1.
    struct Candidate {
        std::int32_t index;
        double vertexBound;
        double faceEdgeBound;
    };

    // Over the triangles of the patch, numbered as the patch numbers them.
    explicit CollisionGrid(const Patch& patch);
    // Over the given triangles, numbered by their place in the list.
    explicit CollisionGrid(const std::vector<const Triangle*>& triangles);

    // Fills out with the indices, ascending and each once, of the triangles that a ball of
    // the given radius, whose centre moves from start to end, might touch. insideMargin is
    // the margin of the face test's inside checks (the engine's tolerance).
    void candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                    std::vector<std::int32_t>& out) const;
    // The same triangles, each with its bound on the earliest contact.
    void candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                    std::vector<Candidate>& out) const;

    // The unit normal of triangle i of the patch, as the triangle has it.
    const float* normal(std::int32_t i) const { return boxes[static_cast<std::size_t>(i)].normal; }

    // The cell of coordinate x on a row of cells from origin, clamped to the row:
    // non-decreasing in x.
    static int clampedCell(double x, double origin, double inverseCellSize, int cells);

    std::int32_t triangleCount() const { return static_cast<std::int32_t>(boxes.size()); }
    std::int32_t cellCount() const { return cells[0] * cells[1] * cells[2]; }

  private:
    // A triangle's vertex box, and how far a face contact may lie outside the triangle per
    // unit of the inside checks' margin (see the constructor). A triangle that every
    // query must visit (a sliver, a degenerate or non-finite one) is marked always.
    struct TriangleBox {
        float lo[3];
        float hi[3];
        // The triangle's unit normal.
        float normal[3];
        // The sliver factor, and how far the triangle's frames may misplace a point near
        // it: frameSlack plus frameTilt times the point's distance beyond the triangle
        // (world units); each stored as an upper bound in one byte (see BoundCode).
        std::uint8_t sliverFactor;
        std::uint8_t frameSlack;
        std::uint8_t frameTilt;
        bool always;
    };

    // Cell index along axis a of a coordinate, clamped to the grid: non-decreasing in x.
    int cellOf(int a, double x) const;
    // Calls action with the index of every cell from cell (from[0], from[1], from[2]) to
    // cell (to[0], to[1], to[2]), both included, x fastest.
    template <typename Action>
    void forEachCell(const int from[3], const int to[3], Action&& action) const;
    // The segment from start along delta, its box lo..hi, and how far from it a contact
    // can be reported (see the .cpp).
    struct Query {
        double start[3];
        double delta[3];
        // 1 / delta, infinite on an axis along which the segment does not move.
        double inverseDelta[3];
        double lo[3];
        double hi[3];
        // How far from the segment any test can report a contact: bounds the cells walked.
        double reach;
        double margin;
        // The reach of the face and edge tests, whose squared coordinates are those of a
        // frame at a vertex of the triangle (see the .cpp).
        double localReach;
        // The reach of the vertex tests, whose squares of world coordinates err by an
        // amount that the coordinates of the segment and of the vertices bound per axis.
        double vertexReach;
        // |radius| and the linear rounding bound.
        double radius;
        double linear;
    };
    // The segment, the reaches and the margin of a query against this grid's triangles.
    void setQuery(Query& query, Vector3 start, Vector3 end, float radius, float insideMargin) const;
    // How far from the box of the triangles kept in cells a contact can be reported.
    double cellReach(const Query& query) const;
    // How far from the triangle's vertex box its face and edge tests, and its vertex tests,
    // can report a contact.
    static double faceEdgeGrowth(const TriangleBox& box, const Query& query);
    static double vertexGrowth(const Query& query) { return query.vertexReach; }
    // Whether the segment's box meets the grown vertex box.
    static bool reaches(const TriangleBox& box, const Query& query);
    // The bounds on the earliest contact of a triangle that reaches the segment's box, for
    // tests that report contacts within grow[0], and within grow[1], of its vertex box.
    static void earliestContacts(const TriangleBox& box, const Query& query,
                                 const double (&grow)[2], double (&bound)[2]);
    void addIfReached(std::int32_t i, const Query& query, std::vector<Candidate>& out) const;

    std::vector<TriangleBox> boxes;

    std::vector<std::int32_t> alwaysVisited;
    // The largest coordinate magnitude of the vertices of the triangles kept in cells, over
    // all axes and per axis: they scale the rounding bounds.
    double vertexScale = 0.0;
    double axisVertexScale[3] = {0.0, 0.0, 0.0};
    // The largest sliverFactor, frameSlack and frameTilt of the triangles kept in cells.
    double largestSliverFactor = 0.0;
    double largestFrameSlack = 0.0;
    double largestFrameTilt = 0.0;
    // The longest edge of the triangles kept in cells.
    double largestEdge = 0.0;

    // The box of the vertex boxes of the triangles kept in cells.
    double binnedLo[3] = {0.0, 0.0, 0.0};
    double binnedHi[3] = {0.0, 0.0, 0.0};
    double origin[3] = {0.0, 0.0, 0.0};
    double inverseCellSize[3] = {0.0, 0.0, 0.0};
    int cells[3] = {1, 1, 1};
    // Cell c holds cellTriangles[cellStart[c] .. cellStart[c + 1]), ascending.
    std::vector<std::int32_t> cellStart;
    std::vector<std::int32_t> cellTriangles;
};

#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"

class Patch;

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
    explicit CollisionGrid(const Patch& patch);

    // Fills out with the indices, ascending and each once, of the triangles that a ball of
    // the given radius, whose centre moves from start to end, might touch. insideMargin is
    // the margin of the face test's inside checks (the engine's tolerance).
    void candidates(Vector3 start, Vector3 end, float radius, float insideMargin,
                    std::vector<std::int32_t>& out) const;

    std::int32_t triangleCount() const { return static_cast<std::int32_t>(boxes.size()); }
    std::int32_t cellCount() const { return cells[0] * cells[1] * cells[2]; }

  private:
    // A triangle's vertex box, and how far a face contact may lie outside the triangle per
    // unit of the inside checks' margin (see the constructor). A triangle that every
    // query must visit (a sliver, a degenerate or non-finite one) is marked always.
    struct TriangleBox {
        float lo[3];
        float hi[3];
        float sliverFactor;
        // How far the triangle's frames may misplace a point near it: frameSlack plus
        // frameTilt times the point's distance beyond the triangle (world units).
        float frameSlack;
        float frameTilt;
        bool always;
    };

    // Cell index along axis a of a coordinate, clamped to the grid: non-decreasing in x.
    int cellOf(int a, double x) const;
    // Calls action with the index of every cell from cell (from[0], from[1], from[2]) to
    // cell (to[0], to[1], to[2]), both included, x fastest.
    template <typename Action>
    void forEachCell(const int from[3], const int to[3], Action&& action) const;
    bool reaches(const TriangleBox& box, const double lo[3], const double hi[3], double reach,
                 double margin) const;
    void allCandidates(const double lo[3], const double hi[3], double reach, double margin,
                       std::vector<std::int32_t>& out) const;

    std::vector<TriangleBox> boxes;
    std::vector<std::int32_t> alwaysVisited;
    // The largest coordinate magnitude of the patch's vertices: scales the rounding bounds.
    double vertexScale = 0.0;
    // The largest sliverFactor, frameSlack and frameTilt of the triangles kept in cells.
    double largestSliverFactor = 0.0;
    double largestFrameSlack = 0.0;
    double largestFrameTilt = 0.0;

    double origin[3] = {0.0, 0.0, 0.0};
    double inverseCellSize[3] = {0.0, 0.0, 0.0};
    int cells[3] = {1, 1, 1};
    // Cell c holds cellTriangles[cellStart[c] .. cellStart[c + 1]), ascending.
    std::vector<std::int32_t> cellStart;
    std::vector<std::int32_t> cellTriangles;
};

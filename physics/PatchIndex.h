#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"
#include "physics/CollisionGrid.h"

class Patch;

// Which patches of a list a swept ball can find a triangle in: a grid in x and z over the
// boxes of the patches' collision grids, so that a search need not ask every patch.
//
// A patch that it leaves out would list no candidate triangle in its own collision grid
// (the ball is farther from the box of its binned triangles than any of them can report a
// contact from, and it has none that every query visits), so its sweep returns 1 and
// leaves the normal as it was: the earliest contact over all patches is the same.
//
// Built once from a list of patches that no longer change; builtFor tells whether a list
// is still the one it was built from.
class PatchIndex {
  public:
    explicit PatchIndex(const std::vector<Patch>& patches);

    // True when the list is at the same place, of the same length, and no patch anywhere
    // has changed since the index was built.
    bool builtFor(const std::vector<Patch>& patches) const;

    // Fills out with the indices, ascending and each once, of the patches in which a ball
    // of the given radius, whose centre moves from start to end, might touch a triangle.
    void patchesNear(Vector3 start, Vector3 end, float radius, float insideMargin,
                     std::vector<std::int32_t>& out) const;

  private:
    // Cell index along axis a (0 for x, 1 for z) of a coordinate, clamped to the grid.
    int cellOf(int a, double x) const;

    const Patch* listData;
    std::size_t listSize;
    std::uint64_t changeCount;

    std::vector<CollisionGrid::Extent> extents;
    // The largest numbers over all extents: a reach computed from them is never smaller
    // than any patch's own.
    CollisionGrid::Extent largest{};
    std::vector<std::int32_t> visitedAlways;

    double origin[2] = {0.0, 0.0};
    double inverseCellSize[2] = {0.0, 0.0};
    int cells[2] = {1, 1};
    // Cell c holds cellPatches[cellStart[c] .. cellStart[c + 1]), ascending.
    std::vector<std::int32_t> cellStart;
    std::vector<std::int32_t> cellPatches;
};

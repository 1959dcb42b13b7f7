#include "physics/PatchIndex.h"

#include <algorithm>
#include <cmath>

#include "world/Patch.h"

namespace {

// Cells along x and along z at most, and about this many cells per patch.
constexpr int cellsPerAxis = 64;
constexpr int cellsPerPatch = 4;
// The axes of the grid: x and z (the terrain lies across them).
constexpr int gridAxis[2] = {0, 2};

}  // namespace

PatchIndex::PatchIndex(const std::vector<Patch>& patches)
    : listData(patches.data()), listSize(patches.size()), changeCount(Patch::changeCount()) {
    // Every patch's extent, and the largest numbers and the box over all of them.
    for (int a = 0; a < 3; ++a) {
        largest.lo[a] = HUGE_VAL;
        largest.hi[a] = -HUGE_VAL;
    }
    for (std::size_t p = 0; p < patches.size(); ++p) {
        const CollisionGrid::Extent e = patches[p].collisionGrid().extent();
        extents.push_back(e);
        if (e.visitsSomeAlways) {
            visitedAlways.push_back(static_cast<std::int32_t>(p));
        }
        for (int a = 0; a < 3; ++a) {
            largest.lo[a] = std::min(largest.lo[a], e.lo[a]);
            largest.hi[a] = std::max(largest.hi[a], e.hi[a]);
        }
        largest.vertexScale = std::max(largest.vertexScale, e.vertexScale);
        largest.sliverFactor = std::max(largest.sliverFactor, e.sliverFactor);
        largest.frameSlack = std::max(largest.frameSlack, e.frameSlack);
        largest.frameTilt = std::max(largest.frameTilt, e.frameTilt);
    }

    // Square cells over the box of all patches, about cellsPerPatch per patch.
    const bool anyBinned = largest.lo[0] <= largest.hi[0];
    if (anyBinned) {
        const double spanX = largest.hi[0] - largest.lo[0];
        const double spanZ = largest.hi[2] - largest.lo[2];
        const double area = std::max(spanX * spanZ, 1e-300);
        const double width =
            std::sqrt(area / (cellsPerPatch * static_cast<double>(patches.size())));
        const double spans[2] = {spanX, spanZ};
        for (int g = 0; g < 2; ++g) {
            const double wanted = width > 0.0 ? std::floor(spans[g] / width) + 1.0 : 1.0;
            cells[g] = static_cast<int>(std::clamp(wanted, 1.0, double{cellsPerAxis}));
            origin[g] = largest.lo[gridAxis[g]];
            inverseCellSize[g] = spans[g] > 0.0 ? cells[g] / spans[g] : 0.0;
        }
    }

    // Each patch with binned triangles goes into every cell its box overlaps: count, then
    // fill, so that each cell's list is ascending.
    const std::size_t cellTotal = static_cast<std::size_t>(cells[0]) * cells[1];
    cellStart.assign(cellTotal + 1, 0);
    const auto forEachCellOf = [&](const CollisionGrid::Extent& e, auto&& action) {
        if (!(e.lo[0] <= e.hi[0])) {
            return;
        }
        for (int z = cellOf(1, e.lo[2]); z <= cellOf(1, e.hi[2]); ++z) {
            for (int x = cellOf(0, e.lo[0]); x <= cellOf(0, e.hi[0]); ++x) {
                action(static_cast<std::size_t>(z) * cells[0] + x);
            }
        }
    };
    for (const CollisionGrid::Extent& e : extents) {
        forEachCellOf(e, [&](std::size_t cell) { ++cellStart[cell + 1]; });
    }
    for (std::size_t c = 0; c < cellTotal; ++c) {
        cellStart[c + 1] += cellStart[c];
    }
    cellPatches.resize(static_cast<std::size_t>(cellStart[cellTotal]));
    std::vector<std::int32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t p = 0; p < extents.size(); ++p) {
        forEachCellOf(extents[p], [&](std::size_t cell) {
            cellPatches[static_cast<std::size_t>(fill[cell]++)] = static_cast<std::int32_t>(p);
        });
    }
}

bool PatchIndex::builtFor(const std::vector<Patch>& patches) const {
    return patches.data() == listData && patches.size() == listSize &&
           Patch::changeCount() == changeCount;
}

int PatchIndex::cellOf(int a, double x) const {
    return CollisionGrid::clampedCell(x, origin[a], inverseCellSize[a], cells[a]);
}

void PatchIndex::patchesNear(Vector3 start, Vector3 end, float radius, float insideMargin,
                             std::vector<std::int32_t>& out) const {
    out.clear();

    // The reach from the largest numbers of all patches: at least each patch's own.
    const double reach = CollisionGrid::extentReach(largest, start, end, radius, insideMargin);
    if (!std::isfinite(reach) || !start.isFinite() || !end.isFinite()) {
        // Every patch, as a query that is not finite visits every triangle.
        for (std::size_t p = 0; p < extents.size(); ++p) {
            out.push_back(static_cast<std::int32_t>(p));
        }
        return;
    }

    // The patches whose box, grown by the reach, meets the segment's box: the same
    // comparisons as the collision grid's own, with a reach at least as large. The cells
    // walked are those of the segment's box grown by twice the reach, which encloses every
    // such patch's cells whatever the rounding.
    double lo[3];
    double hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(start[a], end[a]);
        hi[a] = std::max(start[a], end[a]);
    }
    const auto meets = [&](const CollisionGrid::Extent& e) {
        for (int a = 0; a < 3; ++a) {
            if (e.lo[a] - reach > hi[a] || e.hi[a] + reach < lo[a]) {
                return false;
            }
        }
        return true;
    };
    const double cellMargin = 2.0 * reach;
    for (int z = cellOf(1, lo[2] - cellMargin); z <= cellOf(1, hi[2] + cellMargin); ++z) {
        for (int x = cellOf(0, lo[0] - cellMargin); x <= cellOf(0, hi[0] + cellMargin); ++x) {
            const std::size_t cell = static_cast<std::size_t>(z) * cells[0] + x;
            for (std::int32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
                const std::int32_t p = cellPatches[static_cast<std::size_t>(k)];
                if (meets(extents[static_cast<std::size_t>(p)])) {
                    out.push_back(p);
                }
            }
        }
    }
    out.insert(out.end(), visitedAlways.begin(), visitedAlways.end());

    // A patch that spans several cells was found once per cell: list order, once each.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

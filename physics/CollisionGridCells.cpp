#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/Triangle.h"
#include "physics/CollisionGrid.h"
#include "physics/CollisionGridLayout.h"
#include "physics/SearchErrorBounds.h"
#include "world/Patch.h"

// Building the grid: each triangle's box, the groups (unbounded, wide, binned), the cells
// and their blocks; and the cell of a point. The groups and the glossary:
// docs/collision-search.md, section 3.

using namespace collisionGridLayout;
using searchError::longestEdge;

namespace {

// Cells per triangle at most.
constexpr int cellsPerTriangle = 2;

// A bounded triangle wider in x or z than this many times the mean is wide: tested by
// every query instead of binned.
constexpr double wideTriangleExtent = 4.0;

// Each try of a coarser grid widens the cells by this factor.
constexpr double cellWidening = 1.25;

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
    double meanExtent = 0.0;
    std::vector<TriangleBox> boxes = measureBoxes(triangleAt, meanExtent);
    chooseCells(boxes, meanExtent);
    fillCells(std::move(boxes), meanExtent);
}

std::vector<TriangleBox> CollisionGrid::measureBoxes(const TriangleAt& triangleAt,
                                                     double& meanExtent) {
    std::vector<TriangleBox> boxes(static_cast<std::size_t>(count));

    // Each triangle's vertex box, normal and factors; the scales of the bounded ones, and
    // their mean extent across x and z.
    double extentSum = 0.0;
    int bounded = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const Triangle& triangle = triangleAt(i);
        const Vector3 v[3] = {*triangle.getVertex(0), *triangle.getVertex(1),
                              *triangle.getVertex(2)};
        TriangleBox& box = boxes[static_cast<std::size_t>(i)];
        box = TriangleBox::of(triangle, i);
        if (box.unbounded) {
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            for (const Vector3& corner : v) {
                axisVertexScale[a] =
                    std::max(axisVertexScale[a], std::fabs(static_cast<double>(corner[a])));
            }
        }
        largestBoundedEdge = std::max(largestBoundedEdge, longestEdge(v[0], v[1], v[2]));
        largestBoundedFrameTilt =
            std::max(largestBoundedFrameTilt, BoundCode::value(box.frameTilt));
        largestBoundedFrameSlack =
            std::max(largestBoundedFrameSlack, BoundCode::value(box.frameSlack));
        largestBoundedSliverFactor =
            std::max(largestBoundedSliverFactor, BoundCode::value(box.sliverFactor));
        extentSum += std::max(static_cast<double>(box.hi[0]) - box.lo[0],
                              static_cast<double>(box.hi[2]) - box.lo[2]);
        ++bounded;
    }
    meanExtent = bounded > 0 ? extentSum / bounded : 0.0;
    return boxes;
}

bool CollisionGrid::isWide(const TriangleBox& box, double meanExtent) {
    return static_cast<double>(box.hi[0]) - box.lo[0] > wideTriangleExtent * meanExtent ||
           static_cast<double>(box.hi[2]) - box.lo[2] > wideTriangleExtent * meanExtent;
}

void CollisionGrid::chooseCells(const std::vector<TriangleBox>& boxes, double meanExtent) {
    // Cells about half as wide as a triangle (a query walks fewer boxes of rejected triangles
    // than with wider ones), coarser until there are not too many of them. A wide triangle
    // is tested by every query instead, so that the few wide ones do not widen the walk of
    // all.
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};
    int binned = 0;
    for (const TriangleBox& box : boxes) {
        if (box.unbounded || isWide(box, meanExtent)) {
            unbinnedBoxes.push_back(box);
            continue;
        }
        largestBinnedSliverFactor =
            std::max(largestBinnedSliverFactor, BoundCode::value(box.sliverFactor));
        largestBinnedFrameSlack =
            std::max(largestBinnedFrameSlack, BoundCode::value(box.frameSlack));
        largestBinnedFrameTilt = std::max(largestBinnedFrameTilt, BoundCode::value(box.frameTilt));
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
    if (binned == 0) {
        return;
    }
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

void CollisionGrid::fillCells(std::vector<TriangleBox> boxes, double meanExtent) {
    // Each binned triangle goes into the one cell of its box's centre in x and z: the boxes
    // are sorted in place by cell, and within a cell by list order, and become the cells'
    // boxes (no second copy of them, at no time).
    const auto cellOfBox = [&](const TriangleBox& box) {
        return static_cast<std::size_t>(cellOf(1, centreOf(box, 2))) *
                   static_cast<std::size_t>(cells[0]) +
               static_cast<std::size_t>(cellOf(0, centreOf(box, 0)));
    };
    std::erase_if(boxes,
                  [&](const TriangleBox& box) { return box.unbounded || isWide(box, meanExtent); });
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

// The converter's order of the triangles: each run of 350, which the loader makes one patch,
// lies in one small region of about equal width and depth, whatever order the source had
// (rows of a raster, or no order at all).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "PatchOrder.h"

namespace {

constexpr std::size_t patchTriangles = 350;

// A grid of quads, two triangles each, over [0, cells * spacing] in x and z moved by
// (originX, originZ), row by row.
std::vector<SourceFace> gridRows(int cells, float spacing, double originX = 0.0,
                                 double originZ = 0.0) {
    std::vector<SourceFace> faces;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const auto at = [&](int a, int b) {
                return Point3d{originX + spacing * static_cast<double>(a), 0.0,
                               originZ + spacing * static_cast<double>(b)};
            };
            faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            faces.push_back({at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)});
        }
    }
    return faces;
}

struct Spread {
    double longestSide = 0.0;  // the largest side of a patch's box in x and z, in cells
    double largestArea = 0.0;  // the largest box, in cells
};

// The boxes of the runs of 350 (the last, shorter run left out), in cells of the grid.
Spread patchSpread(const std::vector<SourceFace>& faces, float spacing) {
    Spread spread;
    for (std::size_t first = 0; first + patchTriangles <= faces.size(); first += patchTriangles) {
        double lo[2] = {HUGE_VAL, HUGE_VAL};
        double hi[2] = {-HUGE_VAL, -HUGE_VAL};
        for (std::size_t k = first; k < first + patchTriangles; ++k) {
            for (const Point3d& v : {faces[k].v0, faces[k].v1, faces[k].v2}) {
                lo[0] = std::min(lo[0], static_cast<double>(v.x));
                hi[0] = std::max(hi[0], static_cast<double>(v.x));
                lo[1] = std::min(lo[1], static_cast<double>(v.z));
                hi[1] = std::max(hi[1], static_cast<double>(v.z));
            }
        }
        const double width = (hi[0] - lo[0]) / spacing;
        const double depth = (hi[1] - lo[1]) / spacing;
        spread.longestSide = std::max({spread.longestSide, width, depth});
        spread.largestArea = std::max(spread.largestArea, width * depth);
    }
    return spread;
}

// 350 triangles cover 175 cells: a square patch would be about 13 cells a side.
constexpr double patchCells = patchTriangles / 2.0;

TEST(PatchOrder, EachPatchIsOneSmallRegionWhateverTheSourcesOrder) {
    constexpr int cells = 200;
    for (const float spacing : {1.0f, 0.37f, 25.0f}) {
        const std::vector<SourceFace> rows = gridRows(cells, spacing);
        std::vector<SourceFace> shuffled = rows;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

        // As given, the patches are strips along a row, or spread over the whole grid.
        EXPECT_GT(patchSpread(rows, spacing).longestSide, 150.0);
        EXPECT_GT(patchSpread(shuffled, spacing).largestArea, 0.9 * cells * cells);

        for (std::vector<SourceFace> faces : {rows, shuffled}) {
            orderIntoPatches(faces);
            ASSERT_EQ(faces.size(), rows.size());
            const Spread spread = patchSpread(faces, spacing);
            // (A run of a Hilbert curve: here at most 26 cells a side and 342 cells.)
            EXPECT_LE(spread.longestSide, 2.5 * std::sqrt(patchCells)) << "spacing " << spacing;
            EXPECT_LE(spread.largestArea, 3.0 * patchCells) << "spacing " << spacing;
        }
    }
}

// The curve places each axis from that axis's own low end: a terrain far from the origin
// in one axis only (in x, in z, or each its own way) keeps square patches, not strips.
TEST(PatchOrder, EachPatchIsOneSmallRegionWhereverTheTerrainLies) {
    constexpr int cells = 120;
    constexpr float spacing = 2.0f;
    struct Origin {
        double x;
        double z;
    };
    for (const Origin origin : {Origin{3.0e5, 0.0}, Origin{0.0, 3.0e5}, Origin{-4.0e6, 2.5e6},
                                Origin{-700.0, -90.0}}) {
        std::vector<SourceFace> faces = gridRows(cells, spacing, origin.x, origin.z);
        std::shuffle(faces.begin(), faces.end(), std::mt19937(11));
        orderIntoPatches(faces);
        const Spread spread = patchSpread(faces, spacing);
        EXPECT_LE(spread.longestSide, 2.5 * std::sqrt(patchCells))
            << "origin " << origin.x << ", " << origin.z;
        EXPECT_LE(spread.largestArea, 3.0 * patchCells)
            << "origin " << origin.x << ", " << origin.z;
    }
}

// Triangles whose middles all lie in one place (degenerate ones, or one triangle copied)
// have no extent to spread over the curve: they keep their order. (Dividing by their
// extent of 0 once made every place a NaN.)
TEST(PatchOrder, TrianglesInOnePlaceKeepTheirOrder) {
    std::vector<SourceFace> faces;
    for (int k = 0; k < 5; ++k) {
        // The same middle (1, k, 1) for all: corners moved along y only.
        faces.push_back({{0.0, 0.0, 0.0}, {1.5, 3.0 * k, 1.5}, {1.5, 0.0, 1.5}});
    }
    const std::vector<SourceFace> given = faces;
    orderIntoPatches(faces);
    for (std::size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(faces[k].v1, given[k].v1) << k;
    }
}

}  // namespace

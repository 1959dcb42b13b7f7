// --centre's move: the terrain's box in x and z centred over the drop square, and the
// highest ground under the 41 x 41 drop points brought to height 8 (the drop height 10 less
// the clearance), up or down, wherever the terrain lay; ground beyond the drop points
// (a peak at the edge) does not count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TerrainPlacement.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

// A plane y = c + a x + b z over a square grid of cells x cells quads `width` wide, with
// its corner at (x0, z0), two up-facing triangles per quad.
std::vector<SourceFace> plane(double x0, double z0, double width, int cells, double a, double b,
                              double c) {
    std::vector<SourceFace> faces;
    const double step = width / cells;
    const auto at = [&](int i, int j) {
        const double x = x0 + step * i;
        const double z = z0 + step * j;
        return Point3d{x, c + a * x + b * z, z};
    };
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            faces.push_back({at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)});
        }
    }
    return faces;
}

struct PlaneCase {
    const char* name;
    double x0, z0, width;
    int cells;
    double a, b, c;
    bool peakAtTheEdge;  // a spike 1,000 high at the terrain's far corner, beyond the drops
};

class CentredPlanes : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(CentredPlanes, PutTheHighestGroundUnderTheDropPointsAtEight) {
    const PlaneCase& p = GetParam();
    std::vector<SourceFace> faces = plane(p.x0, p.z0, p.width, p.cells, p.a, p.b, p.c);
    if (p.peakAtTheEdge) {
        const double x = p.x0 + p.width;
        const double z = p.z0 + p.width;
        const double y = p.c + p.a * x + p.b * z;
        faces.push_back(
            {Point3d{x - 1, y, z - 1}, Point3d{x, y + 1000.0, z}, Point3d{x, y, z - 1}});
    }
    const TerrainMove move = centringMove(faces);
    // The box's middle over the origin (the spike lies within the plane's box).
    EXPECT_NEAR(move.x, -(p.x0 + p.width / 2), 1e-9 * std::fabs(p.x0) + 1e-9);
    EXPECT_NEAR(move.z, -(p.z0 + p.width / 2), 1e-9 * std::fabs(p.z0) + 1e-9);
    // On the plane, once moved, the highest drop point lies at a corner of the square
    // (x and z at +-20), 20 |a| + 20 |b| above the plane's height under the origin.
    const double middleX = p.x0 + p.width / 2;
    const double middleZ = p.z0 + p.width / 2;
    const double underOrigin = p.c + p.a * middleX + p.b * middleZ;
    const double highest = underOrigin + 20.0 * std::fabs(p.a) + 20.0 * std::fabs(p.b);
    // Rounding of the plane's heights in double, relative to their size.
    const double tolerance =
        1e-9 * (std::fabs(p.c) + std::fabs(p.a * p.x0) + std::fabs(p.b * p.z0) + 1.0);
    EXPECT_NEAR(highest + move.y, 8.0, tolerance) << "move y " << move.y;
    moveTerrain(faces, move);
    const std::optional<double> after = highestGroundUnderDropPoints(faces);
    ASSERT_TRUE(after.has_value());
    EXPECT_NEAR(*after, 8.0, tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    , CentredPlanes,
    ::testing::Values(
        PlaneCase{"level_far_below", -50, -50, 100, 20, 0, 0, -500, false},
        PlaneCase{"level_just_below", -50, -50, 100, 20, 0, 0, 7.5, false},
        PlaneCase{"level_high_above", -50, -50, 100, 20, 0, 0, 3000, false},
        PlaneCase{"slope_offset_in_x", 4.0e6, -60, 120, 24, 0.25, 0, 0, false},
        PlaneCase{"slope_both_ways_far_out", -3.0e5, 2.0e6, 90, 18, -0.1, 0.3, -20, false},
        PlaneCase{"low_with_a_peak_at_the_edge", -100, -100, 200, 20, 0, 0, -40, true},
        PlaneCase{"high_with_a_peak_at_the_edge", 500, 500, 200, 20, 0, 0, 90, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

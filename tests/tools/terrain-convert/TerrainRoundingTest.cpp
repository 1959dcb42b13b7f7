// The converter's one rounding to float: a decimal becomes the float nearest to it, a
// terrain at real coordinates is moved in double before it is rounded (or refused, with
// the option that keeps it exact named), and --centre's move brings the ground under the
// drop points to just below the drop height, wherever the terrain lay.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertError.h"
#include "TerrainConversion.h"
#include "TerrainPlacement.h"
#include "TerrainRounding.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

std::string writeObj(const std::string& name, const std::string& text) {
    const std::string path =
        ::testing::TempDir() + "/rounding-" + std::to_string(getpid()) + "-" + name + ".obj";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

ConvertedTerrain convertObj(const std::string& path, bool centre) {
    ConversionRequest request;
    request.input = path;
    request.centre = centre;
    std::ostringstream err;
    return convertTerrain(request, err);
}

// Decimals just beside the middle between two floats, by 2^-60: a double holds only the
// middle itself, which rounds on to the even float, the wrong one of the two.
struct NearMiddle {
    const char* name;
    const char* decimal;
    float nearest;
};

class ObjDecimals : public ::testing::TestWithParam<NearMiddle> {};

TEST_P(ObjDecimals, BecomeTheNearestFloatThroughTheDouble) {
    const NearMiddle& c = GetParam();
    const std::string path = writeObj(
        c.name, std::string("v ") + c.decimal + " 0 0\nv 3 0 0\nv 0 0 3\nf 1 3 2\n");
    const ConvertedTerrain terrain = convertObj(path, false);
    ASSERT_EQ(terrain.faces.size(), 1u);
    EXPECT_EQ(terrain.faces[0].v0.x, c.nearest);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    , ObjDecimals,
    ::testing::Values(
        // 1 + 2^-24 + 2^-60: nearest 1 + 2^-23, while the double 1 + 2^-24 ties to 1.
        NearMiddle{"above_the_middle_of_an_even_float",
                   "1.000000059604644776257986737988403547205962240695953369140625",
                   1.0f + 0x1p-23f},
        // 1 + 3 2^-24 - 2^-60: nearest 1 + 2^-23, while the double ties to 1 + 2^-22.
        NearMiddle{"below_the_middle_of_an_odd_float",
                   "1.000000178813934325304513262011596452794037759304046630859375",
                   1.0f + 0x1p-23f},
        // The largest float as its shortest text gives it, a little beyond it as a double.
        NearMiddle{"the_largest_float_as_written", "3.4028235e+38",
                   std::numeric_limits<float>::max()}),
    [](const ::testing::TestParamInfo<NearMiddle>& info) { return std::string(info.param.name); });

// A lidar grid of 0.5 m at a northing of 5.4 million metres, where floats are 0.5 apart,
// as an OBJ with x east, z south (minus the northing): kept as it is, every odd row and
// column would land on its neighbour; moved over the drop square first, every corner is
// where the grid puts it, exactly (all the places are quarters, which floats hold).
TEST(TerrainRounding, RealCoordinatesAreMovedBeforeTheyAreRounded) {
    constexpr int cells = 12;
    constexpr double east = 514340.25;
    constexpr double north = 5400000.75;
    constexpr double spacing = 0.5;
    const auto height = [](int i, int j) { return 312.125 + 0.25 * ((i * 7 + j * 3) % 5); };
    std::ostringstream obj;
    obj.precision(17);
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            obj << "v " << east + spacing * i << " " << height(i, j) << " " << -(north + spacing * j)
                << "\n";
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const int a = j * (cells + 1) + i + 1;  // (i, j); OBJ counts from 1
            const int b = a + 1;                    // (i + 1, j)
            const int d = a + cells + 1;            // (i, j + 1), further north: -z
            // From above, a -> b is +x and a -> d is -z: a, d, b turns to face up.
            obj << "f " << a << " " << d << " " << b << "\nf " << d + 1 << " " << b << " " << d
                << "\n";
        }
    }
    const std::string path = writeObj("lidar", obj.str());

    try {
        convertObj(path, false);
        ADD_FAILURE() << "written with its corners merged";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("--centre"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }

    const ConvertedTerrain terrain = convertObj(path, true);
    ASSERT_EQ(terrain.faces.size(), static_cast<std::size_t>(2 * cells * cells));
    // The middle of the box goes to x = z = 0.
    EXPECT_EQ(terrain.move.x, -(east + spacing * cells / 2));
    EXPECT_EQ(terrain.move.z, north + spacing * cells / 2);
    std::vector<int> seen((cells + 1) * (cells + 1), 0);
    for (const Face& f : terrain.faces) {
        for (const Vector3& v : {f.v0, f.v1, f.v2}) {
            // Back to the grid: i and j from the corner's place, which must be a grid point.
            const double i = (static_cast<double>(v.x) + spacing * cells / 2) / spacing;
            const double j = (-static_cast<double>(v.z) + spacing * cells / 2) / spacing;
            ASSERT_EQ(i, std::round(i)) << v;
            ASSERT_EQ(j, std::round(j)) << v;
            const int ii = static_cast<int>(i);
            const int jj = static_cast<int>(j);
            ASSERT_TRUE(ii >= 0 && ii <= cells && jj >= 0 && jj <= cells) << v;
            EXPECT_EQ(v.y, static_cast<float>(height(ii, jj) + terrain.move.y)) << v;
            seen[static_cast<std::size_t>(jj * (cells + 1) + ii)] = 1;
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), (cells + 1) * (cells + 1));
    std::filesystem::remove(path);
}

TEST(TerrainRounding, ACornerBeyondTheRangeOfFloatsIsRefused) {
    const std::vector<SourceFace> faces = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {1.0e39, 0.0, 0.0}}};
    try {
        roundToFloats(faces, "far.obj", RoundingAdvice::giveCentre);
        ADD_FAILURE() << "a corner beyond the floats was written";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("beyond the range of floats"), std::string::npos)
            << e.what();
    }
}

// Ground as a grid of quads over [x0, x0 + size] x [z0, z0 + size], heights from a
// function, faces up; cells for which hole() is true are left out.
template <typename Height, typename Hole>
std::vector<SourceFace> ground(double x0, double z0, double size, int cells, Height height,
                               Hole hole) {
    std::vector<SourceFace> faces;
    const double step = size / cells;
    const auto at = [&](int i, int j) {
        const double x = x0 + step * i;
        const double z = z0 + step * j;
        return Point3d{x, height(x, z), z};
    };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            if (hole(i, j)) {
                continue;
            }
            faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            faces.push_back({at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)});
        }
    }
    return faces;
}

struct CentringCase {
    const char* name;
    std::vector<SourceFace> faces;
    // The highest ground under a drop point before the move, worked out from the ground's
    // own function, with the middle of the box in x and z.
    double highestGround;
    double middleX, middleZ;
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

TEST_P(Centring, BringsTheGroundUnderTheDropPointsJustBelowTheDropHeight) {
    const CentringCase& c = GetParam();
    const TerrainMove move = centringMove(c.faces);
    EXPECT_NEAR(move.x, -c.middleX, 1e-9 * std::fabs(c.middleX));
    EXPECT_NEAR(move.z, -c.middleZ, 1e-9 * std::fabs(c.middleZ));
    EXPECT_NEAR(c.highestGround + move.y, 10.0 - dropClearance,
                1e-9 * (1.0 + std::fabs(c.highestGround)));
}

const auto noHole = [](int, int) { return false; };

INSTANTIATE_TEST_SUITE_P(
    , Centring,
    ::testing::Values(
        // A slope of 0.3 rising to the east, 3 km of it at a northing of 4.2 million: the
        // drop points' highest ground lies on their eastern row, x = 20 after the move.
        CentringCase{"slope_at_real_coordinates",
                     ground(512000.0, -4201500.0, 3000.0, 60,
                            [](double x, double) { return 200.0 + 0.3 * (x - 512000.0); },
                            noHole),
                     200.0 + 0.3 * (1500.0 + 20.0), 513500.0, -4200000.0},
        // Level ground far below: lifted, not only lowered.
        CentringCase{"level_ground_far_below",
                     ground(-37.0, -41.0, 80.0, 8, [](double, double) { return -500.0; }, noHole),
                     -500.0, 3.0, -1.0},
        // A tall ridge outside the drop square does not count: the ground under the drop
        // points is level at 12.5 and the ridge at 900 lies 300 units east.
        CentringCase{"ridge_beside_the_square",
                     ground(-400.0, -400.0, 800.0, 80,
                            [](double x, double) { return x > 290.0 ? 900.0 : 12.5; }, noHole),
                     12.5, 0.0, 0.0},
        // A hole over the whole drop square: the top of the terrain goes there instead.
        CentringCase{"hole_under_the_square",
                     ground(-100.0, -100.0, 200.0, 10,
                            [](double x, double z) { return 0.01 * x + 0.02 * z; },
                            [](int i, int j) { return i >= 3 && i <= 6 && j >= 3 && j <= 6; }),
                     0.01 * 100.0 + 0.02 * 100.0, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<CentringCase>& info) { return std::string(info.param.name); });

}  // namespace

// The terrain generator and the committed default terrain it wrote: same bytes, and a
// mesh the program can use (normals up, corners shared exactly, the respawn square
// covered, a raised rim, compact patches).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/CaseName.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"

namespace {

// Standard output of terrain-gen with the given arguments; the exit status in status.
std::string runGenerator(const std::string& arguments, int& status) {
    return runTerrainGen(arguments, status);
}

std::string runGenerator(const std::string& arguments) {
    int status = 0;
    std::string output = runGenerator(arguments, status);
    EXPECT_EQ(status, 0) << "terrain-gen " << arguments;
    return output;
}

std::vector<MeshRecord> parse(const std::string& text) {
    std::istringstream in(text);
    return readMeshRecords(in, "generated", RecordCount::atLeastOne);
}

// The upward component of (P - Q) x (R - Q), in double.
double upwardNormal(const MeshRecord& r) {
    const double ax = double(r.p.x) - r.q.x, az = double(r.p.z) - r.q.z;
    const double bx = double(r.r.x) - r.q.x, bz = double(r.r.z) - r.q.z;
    return az * bx - ax * bz;
}

bool insideXz(const MeshRecord& r, double x, double z) {
    const Vector3* v[3] = {&r.p, &r.q, &r.r};
    double signs[3];
    for (int k = 0; k < 3; ++k) {
        const Vector3& a = *v[k];
        const Vector3& b = *v[(k + 1) % 3];
        signs[k] = (double(b.x) - a.x) * (z - a.z) - (double(b.z) - a.z) * (x - a.x);
    }
    const bool allNonNegative = signs[0] >= 0 && signs[1] >= 0 && signs[2] >= 0;
    const bool allNonPositive = signs[0] <= 0 && signs[1] <= 0 && signs[2] <= 0;
    return allNonNegative || allNonPositive;
}

using Key = std::array<float, 3>;
Key key(const Vector3& v) {
    return {v.x, v.y, v.z};
}

struct Bounds {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    void add(const Vector3& v) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minZ = std::min(minZ, v.z);
        maxZ = std::max(maxZ, v.z);
    }
    bool onBorder(const Vector3& v) const {
        return v.x == minX || v.x == maxX || v.z == minZ || v.z == maxZ;
    }
};

Bounds boundsOf(const std::vector<MeshRecord>& records) {
    Bounds b;
    for (const MeshRecord& r : records) {
        b.add(r.p);
        b.add(r.q);
        b.add(r.r);
    }
    return b;
}

// Checks what every terrain the program may load needs: upward normals, and a closed
// surface inside its border (each edge inside is shared by exactly two triangles, with
// corners written identically, so that the loader links them).
void expectUpwardClosedSurface(const std::vector<MeshRecord>& records) {
    const Bounds bounds = boundsOf(records);
    std::map<std::pair<Key, Key>, int> edgeUses;
    for (std::size_t n = 0; n < records.size(); ++n) {
        const MeshRecord& r = records[n];
        ASSERT_GT(upwardNormal(r), 0.0) << "record " << n + 1 << " does not face up";
        const Vector3* v[3] = {&r.p, &r.q, &r.r};
        for (int k = 0; k < 3; ++k) {
            Key a = key(*v[k]);
            Key b = key(*v[(k + 1) % 3]);
            if (b < a) {
                std::swap(a, b);
            }
            ++edgeUses[{a, b}];
        }
    }
    for (const auto& [edge, uses] : edgeUses) {
        const Vector3 a(edge.first[0], edge.first[1], edge.first[2]);
        const Vector3 b(edge.second[0], edge.second[1], edge.second[2]);
        const bool border = bounds.onBorder(a) && bounds.onBorder(b) &&
                            (a.x == b.x || a.z == b.z) &&
                            ((a.x == b.x && (a.x == bounds.minX || a.x == bounds.maxX)) ||
                             (a.z == b.z && (a.z == bounds.minZ || a.z == bounds.maxZ)));
        EXPECT_EQ(uses, border ? 1 : 2) << "edge " << a << " to " << b;
    }
}

class DefaultTerrain : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::ifstream file(std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt",
                           std::ios::binary);
        committed = new std::string(std::istreambuf_iterator<char>(file), {});
        records = new std::vector<MeshRecord>(parse(*committed));
    }
    static void TearDownTestSuite() {
        delete committed;
        delete records;
    }
    static std::string* committed;
    static std::vector<MeshRecord>* records;
};
std::string* DefaultTerrain::committed = nullptr;
std::vector<MeshRecord>* DefaultTerrain::records = nullptr;

TEST_F(DefaultTerrain, CommittedFileIsTheGeneratorsDefaultOutput) {
    const std::string generated = runGenerator("");
    ASSERT_FALSE(generated.empty());
    EXPECT_TRUE(generated == *committed) << "data/testfile.txt differs from terrain-gen's output";
}

TEST_F(DefaultTerrain, HoldsExactly4900RecordsAsTheProgramReadsThem) {
    EXPECT_EQ(records->size(), 4900u);
    std::istringstream in(*committed);
    EXPECT_EQ(readMeshRecords(in, "testfile.txt", RecordCount::terrainFile).size(), 4900u);
}

TEST_F(DefaultTerrain, FacesUpAndSharesEveryInnerCornerExactly) {
    expectUpwardClosedSurface(*records);
    std::map<Key, int> corners;
    for (const MeshRecord& r : *records) {
        ++corners[key(r.p)];
        ++corners[key(r.q)];
        ++corners[key(r.r)];
    }
    EXPECT_EQ(corners.size(), 51u * 50u) << "a grid of 50 x 49 quads has 51 x 50 corners";
    const Bounds bounds = boundsOf(*records);
    for (const auto& [corner, uses] : corners) {
        const Vector3 v(corner[0], corner[1], corner[2]);
        if (!bounds.onBorder(v)) {
            EXPECT_EQ(uses, 6) << "inner corner " << v;
        }
    }
}

TEST_F(DefaultTerrain, CoversEveryRespawnPointAndTheSquareTo21) {
    const Bounds bounds = boundsOf(*records);
    EXPECT_LE(bounds.minX, -21.0f);
    EXPECT_GE(bounds.maxX, 21.0f);
    EXPECT_LE(bounds.minZ, -21.0f);
    EXPECT_GE(bounds.maxZ, 21.0f);
    for (int x = -20; x <= 20; ++x) {
        for (int z = -20; z <= 20; ++z) {
            const bool covered =
                std::any_of(records->begin(), records->end(),
                            [&](const MeshRecord& r) { return insideXz(r, x, z); });
            EXPECT_TRUE(covered) << "respawn point " << x << ", " << z;
        }
    }
}

TEST_F(DefaultTerrain, HeightsStayLowWithARimAboveTheInside) {
    float insideHighest = -1e30f;
    float borderLowest = 1e30f;
    float lowest = 1e30f;
    float highest = -1e30f;
    const Bounds bounds = boundsOf(*records);
    for (const MeshRecord& r : *records) {
        for (const Vector3* v : {&r.p, &r.q, &r.r}) {
            lowest = std::min(lowest, v->y);
            highest = std::max(highest, v->y);
            if (std::fabs(v->x) <= 20.5f && std::fabs(v->z) <= 20.5f) {
                insideHighest = std::max(insideHighest, v->y);
            }
            if (bounds.onBorder(*v)) {
                borderLowest = std::min(borderLowest, v->y);
            }
        }
    }
    EXPECT_GT(lowest, -2.0f);
    EXPECT_LT(highest, 7.0f) << "the camera at height 10 must look down on the terrain";
    EXPECT_GT(borderLowest, insideHighest + 1.0f) << "the rim must stand above the inside";
}

TEST_F(DefaultTerrain, EachPatchOf350IsACompactRectangle) {
    const Bounds all = boundsOf(*records);
    const double tileArea = (all.maxX - all.minX) * double(all.maxZ - all.minZ) / 14.0;
    for (std::size_t g = 0; g < 14; ++g) {
        Bounds patch;
        for (std::size_t n = g * 350; n < (g + 1) * 350; ++n) {
            patch.add((*records)[n].p);
            patch.add((*records)[n].q);
            patch.add((*records)[n].r);
        }
        const double area = (patch.maxX - patch.minX) * double(patch.maxZ - patch.minZ);
        EXPECT_LE(area, tileArea * 1.001) << "patch " << g;
    }
}

// Other settings give other terrains, each one a usable mesh.
struct GeneratorCase {
    const char* name;
    const char* arguments;
    std::size_t records;
};

std::ostream& operator<<(std::ostream& out, const GeneratorCase& c) {
    return out << c.name;
}

class GeneratorSettings : public testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorSettings, GivesTheCountFacingUpWithSharedCorners) {
    const std::string text = runGenerator(GetParam().arguments);
    const std::vector<MeshRecord> records = parse(text);
    ASSERT_EQ(records.size(), GetParam().records);
    if (records.size() % 50 == 0 && records.size() > 1) {
        expectUpwardClosedSurface(records);
    } else {
        for (const MeshRecord& r : records) {
            EXPECT_GT(upwardNormal(r), 0.0);
        }
    }
    EXPECT_EQ(text, runGenerator(GetParam().arguments)) << "the output must be repeatable";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GeneratorSettings,
    testing::Values(GeneratorCase{"RollingSeed7", "--seed 7", 4900},
                    GeneratorCase{"Flat", "--shape flat", 4900},
                    GeneratorCase{"Tilted", "--shape tilted", 4900},
                    GeneratorCase{"Valley", "--shape valley", 4900},
                    GeneratorCase{"SpikesSeed3", "--shape spikes --seed 3", 4900},
                    GeneratorCase{"Terraces", "--shape terraces", 4900},
                    GeneratorCase{"Terraces49By50",
                                  "--shape terraces --columns 49 --rows 50 --half-width 22", 4900},
                    GeneratorCase{"Spikes7000Triangles", "--shape spikes --triangles 7000", 7000},
                    GeneratorCase{"Rolling351Triangles", "--triangles 351", 351},
                    GeneratorCase{"RollingOneTriangle", "--triangles 1", 1},
                    GeneratorCase{"Single", "--shape single", 1}),
    CaseName{});

// The distinct values of one coordinate (0 x, 1 y, 2 z) over all corners, ascending.
std::vector<float> distinctValues(const std::vector<MeshRecord>& records, int axis) {
    std::vector<float> values;
    for (const MeshRecord& r : records) {
        for (const Vector3* v : {&r.p, &r.q, &r.r}) {
            values.push_back(axis == 0 ? v->x : axis == 1 ? v->y : v->z);
        }
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// A grid of --columns x --rows quads over [-W, W]: the count, the grid lines at even
// spacing from -W to W (cells square or not), a closed surface, and compact patches.
struct GridCase {
    const char* name;
    const char* arguments;
    int columns;
    int rows;
    double halfWidth;
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.arguments;
}

class GridOptions : public testing::TestWithParam<GridCase> {};

// Six written decimals, then the float that the loader reads.
constexpr double writtenDecimal = 5e-7;
constexpr double floatRelative = 1.2e-7;
// A patch's box may cover up to this many times the cells of its 175 quads: one that runs
// over the end of a band lies in two bands, about two tiles, and may reach a little into
// the tile next to them.
constexpr double patchBoxPerQuads = 2.5;

TEST_P(GridOptions, EvenlySpacedLinesFromMinusWToW) {
    const GridCase& c = GetParam();
    const std::vector<MeshRecord> records = parse(runGenerator(c.arguments));
    ASSERT_EQ(records.size(), 2u * c.columns * c.rows);
    expectUpwardClosedSurface(records);

    const int counts[3] = {c.columns, 0, c.rows};
    for (int axis : {0, 2}) {
        const std::vector<float> lines = distinctValues(records, axis);
        ASSERT_EQ(lines.size(), std::size_t(counts[axis]) + 1) << "axis " << axis;
        for (int k = 0; k <= counts[axis]; ++k) {
            // The k-th of n + 1 evenly spaced lines from -W to W.
            const double expected = c.halfWidth * (2.0 * k - counts[axis]) / counts[axis];
            EXPECT_NEAR(lines[k], expected, writtenDecimal + floatRelative * c.halfWidth)
                << "axis " << axis << ", line " << k;
        }
    }

    const double cellArea = (2.0 * c.halfWidth / c.columns) * (2.0 * c.halfWidth / c.rows);
    for (std::size_t g = 0; (g + 1) * 350 <= records.size(); ++g) {
        Bounds patch;
        for (std::size_t n = g * 350; n < (g + 1) * 350; ++n) {
            patch.add(records[n].p);
            patch.add(records[n].q);
            patch.add(records[n].r);
        }
        const double area = (patch.maxX - patch.minX) * double(patch.maxZ - patch.minZ);
        EXPECT_LE(area, patchBoxPerQuads * 175 * cellArea) << "patch " << g;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GridOptions,
    testing::Values(
        GridCase{"Terraces49By50", "--shape terraces --columns 49 --rows 50 --half-width 22", 49,
                 50, 22},
        GridCase{"Rolling30By12", "--columns 30 --rows 12 --half-width 5", 30, 12, 5},
        GridCase{"TinyTilted8By40", "--shape tilted --columns 8 --rows 40 --half-width 0.01", 8, 40,
                 0.01},
        GridCase{"HugeValley310By12", "--shape valley --columns 310 --rows 12 --half-width 5000",
                 310, 12, 5000},
        GridCase{"Rolling103By29", "--columns 103 --rows 29 --half-width 50", 103, 29, 50},
        GridCase{"FlatOneQuad", "--shape flat --columns 1 --rows 1", 1, 1, 22.5}),
    CaseName{});

// Terraces: every corner lies on one of a few exact heights (the flats are level to the
// last digit), at least three below the rim; an edge along x or z is level or steep; and
// the border with the ring inside it forms the flat top of a rim above the respawn points.
struct TerraceCase {
    const char* name;
    const char* arguments;
};

void PrintTo(const TerraceCase& c, std::ostream* out) {
    *out << c.arguments;
}

class Terraces : public testing::TestWithParam<TerraceCase> {};

// Slopes of a riser along x or z: about one cell for a step of about 2.
constexpr double riserSlopeMin = 2.0;
constexpr double riserSlopeMax = 4.0;

TEST_P(Terraces, LevelFlatsSteepRisersAndAFlatTopRim) {
    const std::vector<MeshRecord> records = parse(runGenerator(GetParam().arguments));
    ASSERT_FALSE(records.empty());
    const std::vector<float> heights = distinctValues(records, 1);
    ASSERT_GE(heights.size(), 4u) << "three flats and the rim";
    EXPECT_LE(heights.size(), 6u) << "flats must be exactly level";
    const float rim = heights.back();

    const Bounds bounds = boundsOf(records);
    const std::vector<float> xs = distinctValues(records, 0);
    const std::vector<float> zs = distinctValues(records, 2);
    std::map<float, int> cornersAtHeight;
    for (const MeshRecord& r : records) {
        const Vector3* v[3] = {&r.p, &r.q, &r.r};
        for (int k = 0; k < 3; ++k) {
            const Vector3& a = *v[k];
            const Vector3& b = *v[(k + 1) % 3];
            ++cornersAtHeight[a.y];
            const bool alongX = a.z == b.z, alongZ = a.x == b.x;
            if (alongX || alongZ) {
                const double run =
                    alongX ? std::fabs(double(b.x) - a.x) : std::fabs(double(b.z) - a.z);
                const double slope = std::fabs(double(b.y) - a.y) / run;
                EXPECT_TRUE(slope == 0.0 || (slope >= riserSlopeMin && slope <= riserSlopeMax))
                    << "edge " << a << " to " << b << " has slope " << slope;
            }
            // The border and the grid line next to it are the rim's flat top.
            const bool outerRing = a.x <= xs[1] || a.x >= xs[xs.size() - 2] || a.z <= zs[1] ||
                                   a.z >= zs[zs.size() - 2];
            if (outerRing) {
                EXPECT_EQ(a.y, rim) << "rim corner " << a;
            }
            if (std::fabs(a.x) <= 20.0f && std::fabs(a.z) <= 20.0f) {
                EXPECT_LT(a.y, rim) << "corner " << a << " under the respawn points";
            }
        }
    }
    for (const auto& [height, uses] : cornersAtHeight) {
        EXPECT_GE(uses, 3 * 24) << "height " << height << " is a flat band, not a stray point";
    }
    EXPECT_LE(bounds.minX, -21.0f);
    EXPECT_GE(bounds.maxX, 21.0f);
    EXPECT_LE(bounds.minZ, -21.0f);
    EXPECT_GE(bounds.maxZ, 21.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, Terraces,
    testing::Values(
        TerraceCase{"Default", "--shape terraces"},
        TerraceCase{"Grid49By50", "--shape terraces --columns 49 --rows 50 --half-width 22"},
        TerraceCase{"Grid60By45", "--shape terraces --columns 60 --rows 45 --half-width 22"}),
    CaseName{});

TEST(TerrainGenerator, AnotherSeedGivesAnotherTerrain) {
    EXPECT_NE(runGenerator(""), runGenerator("--seed 7"));
    EXPECT_NE(runGenerator(""), runGenerator("--amplitude 2"));
}

TEST(TerrainGenerator, SingleTriangleCoversTheRespawnSquare) {
    const std::vector<MeshRecord> records = parse(runGenerator("--shape single"));
    ASSERT_EQ(records.size(), 1u);
    for (double x : {-21.0, 21.0}) {
        for (double z : {-21.0, 21.0}) {
            EXPECT_TRUE(insideXz(records[0], x, z)) << x << ", " << z;
        }
    }
}

// --offset DX DZ: the same triangles in the same order, every x and z moved by the offset
// before it is written (so to six decimals of the moved value), every height as without
// it; and without it, or with 0 0, the same bytes.
struct OffsetCase {
    const char* name;
    const char* arguments;
    double dx;
    double dz;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.arguments << " --offset " << c.dx << ' ' << c.dz;
}

class Offset : public testing::TestWithParam<OffsetCase> {};

TEST_P(Offset, MovesXAndZAndKeepsTheHeights) {
    const OffsetCase& c = GetParam();
    char offset[96];
    std::snprintf(offset, sizeof offset, " --offset %.17g %.17g", c.dx, c.dz);
    const std::vector<MeshRecord> home = parse(runGenerator(c.arguments));
    const std::vector<MeshRecord> moved = parse(runGenerator(std::string(c.arguments) + offset));
    ASSERT_EQ(moved.size(), home.size());
    for (std::size_t n = 0; n < home.size(); ++n) {
        const Vector3* from[3] = {&home[n].p, &home[n].q, &home[n].r};
        const Vector3* to[3] = {&moved[n].p, &moved[n].q, &moved[n].r};
        for (int k = 0; k < 3; ++k) {
            // Each side is one value rounded to six decimals, then to float.
            const double slack = 2.0 * writtenDecimal +
                                 floatRelative * (std::fabs(to[k]->x) + std::fabs(to[k]->z) + 1.0);
            EXPECT_EQ(to[k]->y, from[k]->y) << "record " << n;
            EXPECT_NEAR(to[k]->x, double(from[k]->x) + c.dx, slack) << "record " << n;
            EXPECT_NEAR(to[k]->z, double(from[k]->z) + c.dz, slack) << "record " << n;
        }
    }
    EXPECT_EQ(runGenerator(std::string(c.arguments) + " --offset 0 0"), runGenerator(c.arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Offset,
    testing::Values(OffsetCase{"RollingAlongX", "", 5000.0, 0.0},
                    OffsetCase{"SpikesDiagonalBack", "--shape spikes", -707.1, -707.1},
                    OffsetCase{"TerracesAlongZ",
                               "--shape terraces --columns 49 --rows 50 "
                               "--half-width 22",
                               0.0, 200.3},
                    OffsetCase{"SingleDiagonal", "--shape single", 1000.0, 1000.0}),
    CaseName{});

TEST(TerrainGenerator, RefusesBadOptions) {
    for (const char* arguments :
         {"--shape cube", "--triangles 0", "--triangles x", "--shape single --triangles 2",
          "--no-such-option", "--columns 0 --rows 5", "--columns 5 --rows x", "--offset 5",
          "--offset 5 x", "--offset 1e9 0", "--offset nan 0"}) {
        int status = 0;
        const std::string output = runGenerator(arguments, status);
        // One status for every fault of the options, as --help says.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
        EXPECT_TRUE(output.empty()) << arguments;
    }
}

// A file that cannot be written: status 1, and the system's reason.
TEST(TerrainGenerator, AFileThatCannotBeWrittenGivesTheReason) {
    int status = 0;
    const std::string said =
        runTerrainGen("-o /nonexistent-folder-of-trundleball/x.txt", status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(said.find("cannot write /nonexistent-folder-of-trundleball/x.txt: No such file or "
                        "directory"),
              std::string::npos)
        << said;
    const std::string full = runTerrainGen("-o /dev/full", status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(full.find("writing /dev/full failed: No space left on device"), std::string::npos)
        << full;
}

TEST(TerrainGenerator, HelpGivesTheExitStatuses) {
    const std::string help = runGenerator("--help");
    EXPECT_NE(help.find("exit status: 0 written; 1 the file cannot be written"), std::string::npos)
        << help;
}

TEST(TerrainGenerator, GridOptionsGoTogetherAndNotWithACount) {
    for (const char* arguments :
         {"--columns 49", "--rows 50 --half-width 22", "--columns 10 --rows 10 --triangles 200",
          "--shape single --columns 2 --rows 2", "--columns 20000 --rows 20000",
          // Past 2^31 and 2^32 quads, where a product in 32 bits would wrap to a small count.
          "--columns 46341 --rows 46341", "--columns 65536 --rows 65536",
          "--columns 50000000 --rows 86"}) {
        int status = 0;
        const std::string output = runGenerator(arguments, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
        EXPECT_TRUE(output.empty()) << arguments;
    }
}

}  // namespace

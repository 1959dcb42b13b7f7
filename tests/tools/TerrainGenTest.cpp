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
#include <sstream>
#include <string>
#include <vector>

#include "world/MeshFile.h"

namespace {

std::string generatorPath() {
    const char* dir = std::getenv("TRUNDLEBALL_BUILD_DIR");
    return std::string(dir != nullptr ? dir : TRUNDLEBALL_BUILD_DIR) + "/terrain-gen";
}

// Standard output of terrain-gen with the given arguments; the exit status in status.
std::string runGenerator(const std::string& arguments, int& status) {
    const std::string command = generatorPath() + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return {};
    }
    std::string output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    status = pclose(pipe);
    return output;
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
    const char* arguments;
    std::size_t records;
};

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
    testing::Values(GeneratorCase{"--seed 7", 4900}, GeneratorCase{"--shape flat", 4900},
                    GeneratorCase{"--shape tilted", 4900}, GeneratorCase{"--shape valley", 4900},
                    GeneratorCase{"--shape spikes --seed 3", 4900},
                    GeneratorCase{"--shape spikes --triangles 7000", 7000},
                    GeneratorCase{"--triangles 351", 351}, GeneratorCase{"--triangles 1", 1},
                    GeneratorCase{"--shape single", 1}));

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

TEST(TerrainGenerator, RefusesBadOptions) {
    for (const char* arguments : {"--shape cube", "--triangles 0", "--triangles x",
                                  "--shape single --triangles 2", "--no-such-option"}) {
        int status = 0;
        runGenerator(arguments, status);
        EXPECT_NE(status, 0) << arguments;
    }
}

}  // namespace

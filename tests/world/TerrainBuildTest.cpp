// The terrain built on several threads against the plain way, one record after the
// other: every bit of every triangle (vertices, normal, frames, edge ends, standard copy,
// what takes part in the contact tests), the neighbour lists as triangle numbers in
// order, the patches and their boxes, the counts of defects and the progress calls.

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "support/FrameDigest.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

// Threads of the fast side: more than one, and fewer than the patches of every mesh
// below, so that threads take several patches each and finish out of order.
constexpr std::size_t fastThreads = 4;

std::uint32_t bitsOf(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void addBits(std::vector<std::uint32_t>& out, const Vector3& v) {
    out.push_back(bitsOf(v.x));
    out.push_back(bitsOf(v.y));
    out.push_back(bitsOf(v.z));
}

// Everything about triangle i that the rest of the program can read, as bits, with its
// neighbours and the standard copy's triangle by number rather than address.
std::vector<std::uint32_t> describe(
    const Terrain& terrain, std::size_t i,
    const std::unordered_map<const Triangle*, std::size_t>& number) {
    const Triangle& t = terrain.getTriangle(i);
    std::vector<std::uint32_t> out;
    for (int j = 0; j < 3; ++j) {
        addBits(out, *t.getVertex(j));
    }
    addBits(out, t.getNormal());
    for (int k = 0; k < 3; ++k) {
        for (int e = 0; e < 16; ++e) {
            out.push_back(bitsOf((*t.getFrame(k))[e]));
        }
        addBits(out, t.getEdgeEnd(k));
        out.push_back(t.hasUsableEdge(k) ? 1u : 0u);
    }
    out.push_back(t.isDegenerate() ? 1u : 0u);
    out.push_back(t.hasUsableFace() ? 1u : 0u);
    out.push_back(static_cast<std::uint32_t>(t.getDefect()));
    const Triangle* copy = t.getStandardCopy();
    out.push_back(copy != nullptr ? 1u : 0u);
    if (copy != nullptr) {
        for (int j = 0; j < 3; ++j) {
            addBits(out, *copy->getVertex(j));
        }
        addBits(out, copy->getNormal());
        out.push_back(static_cast<std::uint32_t>(copy->getDefect()));
    }
    out.push_back(static_cast<std::uint32_t>(t.getNeighbours().size()));
    for (const Triangle* neighbour : t.getNeighbours()) {
        out.push_back(static_cast<std::uint32_t>(number.at(neighbour)));
    }
    return out;
}

std::unordered_map<const Triangle*, std::size_t> numbers(const Terrain& terrain) {
    std::unordered_map<const Triangle*, std::size_t> number;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        number[&terrain.getTriangle(i)] = i;
    }
    return number;
}

std::vector<std::uint32_t> describePatch(
    const Patch& patch, const std::unordered_map<const Triangle*, std::size_t>& number) {
    std::vector<std::uint32_t> out;
    out.push_back(static_cast<std::uint32_t>(patch.getColourIndex()));
    addBits(out, patch.getBoxMin());
    addBits(out, patch.getBoxMax());
    for (int i = 0; i < patch.triangleCount(); ++i) {
        out.push_back(static_cast<std::uint32_t>(number.at(patch.getTriangle(i))));
    }
    return out;
}

// A terrain with the progress calls it made.
struct Built {
    std::vector<std::size_t> progress;
    Terrain terrain;

    Built(const std::vector<MeshRecord>& records, std::size_t threads)
        : terrain(
              records, [this](std::size_t group) { progress.push_back(group); }, threads) {}
};

// Builds records both ways and expects the same terrain; reports the first difference.
void expectSameBothWays(const std::vector<MeshRecord>& records) {
    const Built plain(records, 1);
    const Built fast(records, fastThreads);
    // The two sides took different ways.
    ASSERT_EQ(plain.terrain.buildThreads(), 1u);
    ASSERT_EQ(fast.terrain.buildThreads(), fastThreads);

    const std::size_t groups = (records.size() + 349) / 350;
    std::vector<std::size_t> inOrder;
    for (std::size_t g = 0; g < groups; ++g) {
        inOrder.push_back(g);
    }
    EXPECT_EQ(plain.progress, inOrder);
    EXPECT_EQ(fast.progress, inOrder);

    ASSERT_EQ(plain.terrain.triangleCount(), records.size());
    ASSERT_EQ(fast.terrain.triangleCount(), records.size());
    const auto plainNumber = numbers(plain.terrain);
    const auto fastNumber = numbers(fast.terrain);
    std::size_t links = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::uint32_t> a = describe(plain.terrain, i, plainNumber);
        const std::vector<std::uint32_t> b = describe(fast.terrain, i, fastNumber);
        ASSERT_EQ(a, b) << "triangle " << i << ": " << plain.terrain.getTriangle(i);
        links += plain.terrain.getTriangle(i).getNeighbours().size();
    }
    // Vertices of their own: no triangle of the fast side points into the plain side.
    EXPECT_NE(plain.terrain.getTriangle(0).getVertex(0), fast.terrain.getTriangle(0).getVertex(0));

    ASSERT_EQ(plain.terrain.getPatches().size(), fast.terrain.getPatches().size());
    for (std::size_t g = 0; g < plain.terrain.getPatches().size(); ++g) {
        EXPECT_EQ(describePatch(plain.terrain.getPatches()[g], plainNumber),
                  describePatch(fast.terrain.getPatches()[g], fastNumber))
            << "patch " << g;
    }
    for (const TriangleDefect defect :
         {TriangleDefect::none, TriangleDefect::nonFiniteCorner, TriangleDefect::collinearCorners,
          TriangleDefect::thinnerThanRounding, TriangleDefect::beyondFloatRange}) {
        EXPECT_EQ(plain.terrain.defectCount(defect), fast.terrain.defectCount(defect));
    }
    EXPECT_EQ(plain.terrain.leftOutSummary(), fast.terrain.leftOutSummary());
    // Every mesh here shares corners: the lists are not trivially equal.
    EXPECT_GT(links, 0u);
}

// Triangles whose coordinates come from a small pool of hostile values, so that corners
// repeat across triangles (fans, shared edges, duplicates, +0 against -0) and some
// triangles are collinear, beyond the range of floats, subnormal, infinite or not a
// number.
std::vector<MeshRecord> hostileRecords(std::uint32_t seed, std::size_t count) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pool[] = {
        0.0f,   -0.0f,   1.0f,          -1.0f,         0.1f,  std::nextafter(0.1f, 1.0f),
        7.5f,   1e-40f,  -1e-40f,       1e-30f,        1e30f, 3e38f,
        -3e38f, 2.5e-3f, 44.0f / 49.0f, std::nanf(""), inf};
    constexpr std::size_t finiteValues = sizeof pool / sizeof pool[0] - 2;
    std::mt19937 engine(seed);
    std::vector<MeshRecord> records;
    for (std::size_t n = 0; n < count; ++n) {
        // One triangle in 50 may take a not-a-number or an infinity.
        const std::size_t range = n % 50 == 0 ? sizeof pool / sizeof pool[0] : finiteValues;
        auto value = [&] { return pool[engine() % range]; };
        auto point = [&] {
            const float x = value();
            const float y = value();
            const float z = value();
            return Vector3(x, y, z);
        };
        const Vector3 p = point();
        const Vector3 q = point();
        const Vector3 r = point();
        records.push_back({p, q, r});
    }
    return records;
}

// Random triangles at several scales, none sharing a corner, among a fan whose hub every
// tenth triangle shares.
std::vector<MeshRecord> randomRecords() {
    std::vector<MeshRecord> records;
    const Vector3 hub(0.5f, -0.25f, 0.125f);
    std::uint32_t seed = 777u;
    for (const float scale : {1e-30f, 1e-3f, 1.0f, 1e4f, 1e30f}) {
        const std::vector<Vector3> corners = randomCorners(seed++, scale, 400);
        for (std::size_t i = 0; i < corners.size(); i += 3) {
            const bool fan = (i / 3) % 10 == 0;
            records.push_back({fan ? hub : corners[i], corners[i + 1], corners[i + 2]});
        }
    }
    return records;
}

}  // namespace

TEST(TerrainBuild, DefaultTerrainIsTheSameOnSeveralThreads) {
    expectSameBothWays(readMeshFile(std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt",
                                    RecordCount::terrainFile));
}

TEST(TerrainBuild, GeneratedShapesAreTheSameOnSeveralThreads) {
    const char* const cases[] = {
        "--shape rolling --triangles 2100",
        "--shape flat --triangles 1400 --half-width 3",
        "--shape tilted --triangles 1500",
        "--shape valley --triangles 2000 --half-width 1000",
        "--shape spikes --triangles 1800 --amplitude 40",
        "--shape terraces --columns 49 --rows 50 --half-width 22",
        "--shape terraces --columns 61 --rows 43 --half-width 21.3",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        expectSameBothWays(generatedRecords(arguments));
    }
}

// The last patch short (1,999 = 5 x 350 + 249), and a mesh of fewer patches than threads.
TEST(TerrainBuild, HostileAndRandomTrianglesAreTheSameOnSeveralThreads) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        expectSameBothWays(hostileRecords(seed, 1999));
    }
    SCOPED_TRACE("random");
    expectSameBothWays(randomRecords());
    SCOPED_TRACE("two patches");
    expectSameBothWays(hostileRecords(4u, 700));
}

// Automatic choice: at most one thread per patch, so a one-patch mesh is built the plain
// way, never more than the cap, and never more than the cores this process may run on.
TEST(TerrainBuild, AutomaticThreadsAreAtMostOnePerPatchTheCapAndTheCores) {
    const Terrain small(hostileRecords(5u, 350));
    EXPECT_EQ(small.buildThreads(), 1u);
    const Terrain large(hostileRecords(6u, 350 * 20));
    EXPECT_GE(large.buildThreads(), 1u);
    EXPECT_LE(large.buildThreads(), Terrain::maxBuildThreads);
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_LE(large.buildThreads(), static_cast<std::size_t>(CPU_COUNT(&mask)));
}

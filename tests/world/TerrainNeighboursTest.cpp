// The terrain's neighbours, which its triangles share through one table of corner groups:
// the same triangles in the same order as the plain scan links them one after the other,
// and the same bits of every smoothed normal, on terrains, fans, repeated triangles and
// hostile records; and the memory they take grows with the triangles, not with the square
// of the triangles that share a corner.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "support/HostileMeshes.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"
#include "world/NeighbourIndex.h"
#include "world/Terrain.h"

namespace {

std::uint32_t bitsOf(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool sameBits(const Vector3& a, const Vector3& b) {
    return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z);
}

// The records' triangles as the loader builds them (V0 = Q, V1 = P, V2 = R, vertices of their
// own), linked with the plain scan of the earlier ones, one after the other.
struct ScannedMesh {
    std::vector<std::unique_ptr<Vector3>> vertices;
    std::vector<std::unique_ptr<Triangle>> triangles;

    explicit ScannedMesh(const std::vector<MeshRecord>& records) {
        std::vector<Triangle*> linked;
        for (const MeshRecord& r : records) {
            Vector3* c = keep(r.q);
            Vector3* b = keep(r.p);
            Vector3* a = keep(r.r);
            triangles.push_back(std::make_unique<Triangle>(c, b, a, false));
            linked.push_back(triangles.back().get());
            linkNeighboursByScan(linked, linked.back());
        }
    }

  private:
    Vector3* keep(const Vector3& v) {
        vertices.push_back(std::make_unique<Vector3>(v));
        return vertices.back().get();
    }
};

struct MeshCase {
    std::string name;
    std::vector<MeshRecord> (*records)();
};

std::ostream& operator<<(std::ostream& out, const MeshCase& c) {
    return out << c.name;
}

// Corners from a small pool, so that many coincide, with -0, tiny, huge and not-a-number
// coordinates, and triangles with two equal corners.
std::vector<MeshRecord> sharedPoolRecords() {
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, 3e38f, 0.1f, std::nanf("")};
    std::mt19937 random(20261221);
    std::vector<MeshRecord> records;
    for (int n = 0; n < 1200; ++n) {
        const auto value = [&] { return pool[random() % (sizeof pool / sizeof pool[0])]; };
        const auto point = [&] {
            const float x = value();
            const float y = value();
            return Vector3(x, y, value());
        };
        const Vector3 p = point();
        const Vector3 q = point();
        records.push_back({p, q, n % 7 == 0 ? p : point()});
    }
    return records;
}

const MeshCase meshCases[] = {
    {"DefaultTerrain",
     [] {
         return readMeshFile(TRUNDLEBALL_SOURCE_DIR "/data/testfile.txt", RecordCount::terrainFile);
     }},
    {"Terraces49By50",
     [] { return generatedRecords("--shape terraces --columns 49 --rows 50 --half-width 22"); }},
    {"SpikesFar",
     [] { return generatedRecords("--shape spikes --triangles 1400 --offset 700 -700"); }},
    {"Fan600", [] { return fanRecords(600); }},
    {"Repeated400", [] { return repeatedRecords(400); }},
    {"SharedPool", sharedPoolRecords},
};

class TerrainNeighbours : public ::testing::TestWithParam<MeshCase> {};

TEST_P(TerrainNeighbours, AreThePlainScansInItsOrderWithTheSameSmoothedNormals) {
    const std::vector<MeshRecord> records = GetParam().records();
    ASSERT_FALSE(records.empty());
    const ScannedMesh scanned(records);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Terrain terrain(records, {}, threads);
        std::unordered_map<const Triangle*, std::size_t> number;
        for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
            number[&terrain.getTriangle(i)] = i;
        }
        std::unordered_map<const Triangle*, std::size_t> scannedNumber;
        for (std::size_t i = 0; i < scanned.triangles.size(); ++i) {
            scannedNumber[scanned.triangles[i].get()] = i;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Triangle& ours = terrain.getTriangle(i);
            const Triangle& theirs = *scanned.triangles[i];
            std::vector<std::size_t> ourList;
            for (const Triangle* t : ours.getNeighbours()) {
                ourList.push_back(number.at(t));
            }
            std::vector<std::size_t> theirList;
            for (const Triangle* t : theirs.getNeighbours()) {
                theirList.push_back(scannedNumber.at(t));
            }
            ASSERT_EQ(ourList, theirList) << "triangle " << i << ": " << ours;
            // Every vertex and edge, towards a random direction and straight down.
            for (const Vector3& direction :
                 {Vector3(unit(random), unit(random), unit(random)), Vector3(0, -1, 0)}) {
                for (int j = 0; j < 3; ++j) {
                    const Vector3 p = *ours.getVertex(j);
                    ASSERT_TRUE(sameBits(ours.vertexNormal(direction, p),
                                         theirs.vertexNormal(direction, p)))
                        << "triangle " << i << ", vertex " << j;
                    const Vector3 q = *ours.getVertex((j + 1) % 3);
                    ASSERT_TRUE(sameBits(ours.edgeNormal(direction, p, q),
                                         theirs.edgeNormal(direction, p, q)))
                        << "triangle " << i << ", edge " << j;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, TerrainNeighbours, ::testing::ValuesIn(meshCases),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                             return info.param.name;
                         });

// A neighbour added to a terrain triangle (as the plain linking does) comes after the shared
// ones, once, and only in that triangle: not in a copy made before, not in the others.
TEST(TerrainNeighbours, OneAddedComesAfterTheSharedOnesOnce) {
    const Terrain terrain(fanRecords(5), {}, 1);
    Triangle& first = const_cast<Terrain&>(terrain).getTriangle(0);
    const Triangle before = first;
    Triangle& third = const_cast<Terrain&>(terrain).getTriangle(2);
    Vector3 a(100, 0, 0);
    Vector3 b(101, 0, 0);
    Vector3 c(100, 0, 1);
    Triangle far(&a, &b, &c, false);
    first.addNeighbour(&third);  // already shared: no change
    first.addNeighbour(&far);
    first.addNeighbour(&far);
    const std::vector<Triangle*> list = first.getNeighbours();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], &terrain.getTriangle(1));
    EXPECT_EQ(list[3], &terrain.getTriangle(4));
    EXPECT_EQ(list[4], &far);
    EXPECT_EQ(before.getNeighbours().size(), 4u);
    EXPECT_EQ(terrain.getTriangle(1).getNeighbours().size(), 4u);
}

// The heap that a terrain takes: a fan and a repeated triangle of 19,600 triangles within
// three times what a rolling terrain of as many takes (each triangle of the fan shares its
// centre with all the others; a list of neighbours per triangle would take 19,599 entries
// each, 3 GB in all). (A sanitizer's allocator keeps its own books: not measured there.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In use: the small blocks of the arenas and the large ones mapped on their own.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t heapBytesOfTerrain(const std::vector<MeshRecord>& records) {
    const std::size_t before = heapInUse();
    const Terrain terrain(records);
    return heapInUse() - before;
}

TEST(TerrainNeighbours, TakeMemoryInProportionToTheTriangles) {
    constexpr std::size_t count = 19600;
    const std::size_t rolling = heapBytesOfTerrain(generatedRecords("--triangles 19600"));
    const std::size_t fan = heapBytesOfTerrain(fanRecords(count));
    const std::size_t repeated = heapBytesOfTerrain(repeatedRecords(count));
    std::cout << "heap of 19,600 triangles: rolling " << rolling << " B, fan " << fan
              << " B, repeated " << repeated << " B\n";
    EXPECT_LE(fan, 3 * rolling);
    EXPECT_LE(repeated, 3 * rolling);
}
#endif

}  // namespace

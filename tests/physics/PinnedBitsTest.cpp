// Every value that a terrain's construction and the collision search compute, digested
// bit by bit and pinned: the frames, normals, edge ends and standard copies of every
// triangle, which parts take part in the contact tests, the neighbour lists, the smoothed
// normals, the earliest contacts of swept balls through the search and through the plain
// scan, and the path of a bouncing ball (which is dropped anew once it can never meet the
// terrain again). A change of layout, of speed or of the code's shape must not change one
// bit of them; a change that means to change a value changes its digest here too, and its
// commit says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"
#include "support/CaseName.h"
#include "support/FrameDigest.h"
#include "support/HostileMeshes.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

using caseTable::PrintTo;

// FNV-1a over the bits of what is added.
class Digest {
  public:
    void add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(std::uint64_t{bits});
    }
    void add(const Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (word >> (8 * i)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    std::uint64_t value() const { return hash; }

  private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// What each triangle of the terrain holds and answers, in order of creation.
std::uint64_t triangleDigest(const Terrain& terrain) {
    Digest digest;
    const Vector3 directions[] = {Vector3(0.0f, -1.0f, 0.0f), Vector3(0.3f, -0.8f, -0.5f),
                                  Vector3(0.0f, 1.0f, 0.0f)};
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        digest.add(t.getNormal());
        for (int k = 0; k < 3; ++k) {
            const Matrix4& frame = *t.getFrame(k);
            for (int e = 0; e < 16; ++e) {
                digest.add(frame[e]);
            }
            digest.add(t.getEdgeEnd(k));
            digest.add(std::uint64_t{t.hasUsableEdge(k)});
        }
        for (int j = 0; j < 3; ++j) {
            digest.add(t.getStandardVertex(j));
            digest.add(*t.getStandardCopy()->getVertex(j));
            digest.add(*t.getVertex(j));
        }
        digest.add(t.getStandardCopy()->getNormal());
        digest.add(std::uint64_t{t.isDegenerate()});
        digest.add(std::uint64_t{t.hasUsableFace()});
        digest.add(static_cast<std::uint64_t>(t.getDefect()));
        const std::vector<Triangle*> neighbours = t.getNeighbours();
        digest.add(std::uint64_t{neighbours.size()});
        for (const Triangle* n : neighbours) {
            for (int j = 0; j < 3; ++j) {
                digest.add(*n->getVertex(j));
            }
        }
        for (const Vector3& direction : directions) {
            for (int j = 0; j < 3; ++j) {
                digest.add(t.vertexNormal(direction, *t.getVertex(j)));
                const int k = j;
                digest.add(t.edgeNormal(direction, *t.getVertex(Triangle::edgeStartVertex[k]),
                                        *t.getVertex(Triangle::edgeEndVertex[k])));
            }
        }
    }
    return digest.value();
}

// The box of the terrain's patch boxes.
void boxOf(const Terrain& terrain, Vector3& lo, Vector3& hi) {
    lo = terrain.getPatches().front().getBoxMin();
    hi = terrain.getPatches().front().getBoxMax();
    for (const Patch& p : terrain.getPatches()) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p.getBoxMin()[a]);
            hi[a] = std::max(hi[a], p.getBoxMax()[a]);
        }
    }
}

// Swept balls over the terrain's box, from above and across, of several radii.
std::vector<Sweep> sweepsOver(const Terrain& terrain, int count) {
    Vector3 lo, hi;
    boxOf(terrain, lo, hi);
    std::mt19937 engine(2024u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto inside = [&](int a, float spill) {
        const float extent = hi[a] - lo[a];
        return lo[a] - spill * extent + (1.0f + 2.0f * spill) * extent * unit(engine);
    };
    const float radii[] = {0.1f, 0.03f, 0.5f, 0.1f};
    std::vector<Sweep> sweeps;
    for (int i = 0; i < count; ++i) {
        const Vector3 start(inside(0, 0.05f), inside(1, 0.5f), inside(2, 0.05f));
        const Vector3 end = i % 2 == 0
                                ? Vector3(start.x, inside(1, 0.5f), start.z)
                                : Vector3(inside(0, 0.05f), inside(1, 0.5f), inside(2, 0.05f));
        sweeps.push_back({start, end, radii[i % 4]});
    }
    return sweeps;
}

// The earliest contacts of the sweeps one at a time, through the search or the plain scan.
std::uint64_t contactDigest(const Terrain& terrain, const std::vector<Sweep>& sweeps,
                            bool bruteForce) {
    PhysicsEngine engine;
    engine.searchWith(terrain.triangleIndex());
    engine.setBruteForce(bruteForce);
    Digest digest;
    for (const Sweep& s : sweeps) {
        Vector3 normal;
        digest.add(engine.earliestContact(s.start, s.end, s.radius, terrain.getPatches(), normal));
        digest.add(normal);
    }
    return digest.value();
}

// A ball dropped from above the terrain's middle, stepped steps times, respawns seeded.
std::uint64_t pathDigest(const Terrain& terrain, int steps) {
    PhysicsEngine engine;
    engine.searchWith(terrain.triangleIndex());
    engine.seedDrops(7u);
    Vector3 lo, hi;
    boxOf(terrain, lo, hi);
    Ball ball;
    ball.position = Vector3(0.5f * (lo.x + hi.x) + 0.1f * (hi.x - lo.x), hi.y + 1.0f,
                            0.5f * (lo.z + hi.z) - 0.07f * (hi.z - lo.z));
    Digest digest;
    for (int i = 0; i < steps; ++i) {
        engine.step(ball, terrain.getPatches(), 1.0 / 60.0);
        digest.add(ball.getPosition());
        digest.add(ball.getVelocity());
    }
    return digest.value();
}

std::vector<MeshRecord> randomRecords(std::uint32_t seed, float scale, int count) {
    const std::vector<Vector3> corners = randomCorners(seed, scale, count);
    std::vector<MeshRecord> records;
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        records.push_back({corners[i], corners[i + 1], corners[i + 2]});
    }
    return records;
}

struct PinnedCase {
    const char* name;
    std::vector<MeshRecord> (*records)();
    std::uint64_t triangles;
    std::uint64_t contacts;
    std::uint64_t path;
};

std::vector<MeshRecord> generated(const char* arguments) {
    return generatedRecords(arguments);
}

const PinnedCase pinnedCases[] = {
    {"default terrain",
     [] {
         return readMeshFile(std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt",
                             RecordCount::terrainFile);
     },
     0x54795e0b30398c15ull, 0x104613ca01dafdabull, 0xffa399660d5b23e5ull},
    {"rolling, 49,000", [] { return generated("--triangles 49000 --seed 3"); },
     0xfc7ed37e8358b6e8ull, 0x0989ce3c09b517e2ull, 0x05125c339c2467ceull},
    {"spikes", [] { return generated("--shape spikes --triangles 9800 --seed 5"); },
     0x215addcc57ce127full, 0x53cfeb5ec30f1310ull, 0xeab72abb642d90a1ull},
    {"terraces, 49 x 50",
     [] { return generated("--shape terraces --columns 49 --rows 50 --half-width 22"); },
     0x18db0c838be3c8f0ull, 0x290c3f7e62ef84cbull, 0xce9883f3f37c2f02ull},
    {"tilted", [] { return generated("--shape tilted --columns 31 --rows 17"); },
     0x08191aa278cbba7dull, 0x2a58f4c0fa00b785ull, 0x3eff6020e95ef85aull},
    {"valley", [] { return generated("--shape valley --triangles 4900 --amplitude 3"); },
     0x6394aa717a4d71baull, 0x7c3a6ecb26799c33ull, 0x38febc9bdfbb9066ull},
    {"flat, uneven spacing",
     [] { return generated("--shape flat --columns 37 --rows 23 --half-width 19.3"); },
     0x88fe35796aa5f452ull, 0x228ff62029d0d085ull, 0xa46c048fac2dcda3ull},
    {"single", [] { return generated("--shape single"); }, 0x9ee7297258bd1ce7ull,
     0xb4954d8e8d809925ull, 0x7274439160feb7eeull},
    {"rolling, 5000 out", [] { return generated("--triangles 4900 --offset 5000 -3000"); },
     0x48d31c18154899bbull, 0x5039b306811d62c8ull, 0xfd1d263b4171e73bull},
    {"rolling, tiny", [] { return generated("--triangles 4900 --half-width 0.013"); },
     0x0a0c524b014d81daull, 0xd9515cb8d08a6421ull, 0x05d6b2714ee0b773ull},
    {"rolling, huge", [] { return generated("--triangles 4900 --half-width 9000 --amplitude 90"); },
     0xc7a167d9776ab3beull, 0x8bc2c08beb4b5345ull, 0x4e9c08f954a9afb4ull},
    {"random, unit", [] { return randomRecords(99u, 1.0f, 3000); }, 0xee2d4460bf058026ull,
     0x998d488535df1b0cull, 0x8f7d4031b9205ffcull},
    {"random, 30", [] { return randomRecords(98u, 30.0f, 3000); }, 0x809f2f680e993069ull,
     0xdf3e29f26824889eull, 0x2b8736344eab31cbull},
    {"random, 1e-3", [] { return randomRecords(97u, 1e-3f, 2000); }, 0x791e1d008ff588b0ull,
     0xb909e09b4d631567ull, 0x3f26d3d1f1f636b9ull},
    {"random, 1e4", [] { return randomRecords(96u, 1e4f, 2000); }, 0x1c9deb644180b972ull,
     0x026c36cbfa68e931ull, 0x8d383b3b33041dfcull},
    {"fan", [] { return fanRecords(2000); }, 0xe700caf16ad0b75dull, 0x2612be6953245ac3ull,
     0xa7d637570cef9d56ull},
    {"repeated", [] { return repeatedRecords(800); }, 0x61aec17e315af125ull, 0xb4954d8e8d809925ull,
     0xddeb0e6f5d7eb55eull},
};

class PinnedBits : public testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedBits, EveryTriangleValueContactAndPathIsAsPinned) {
    const PinnedCase& c = GetParam();
    const Terrain terrain(c.records());
    const std::vector<Sweep> sweeps = sweepsOver(terrain, 3000);
    const std::uint64_t triangles = triangleDigest(terrain);
    const std::uint64_t contacts = contactDigest(terrain, sweeps, false);
    const std::uint64_t path = pathDigest(terrain, 600);
    EXPECT_EQ(triangles, c.triangles) << std::hex << triangles;
    EXPECT_EQ(contacts, c.contacts) << std::hex << contacts;
    EXPECT_EQ(path, c.path) << std::hex << path;
    // The plain scan answers the sweeps as the search does, bit for bit (the first few
    // hundred: it tests every triangle for each).
    const std::vector<Sweep> few(sweeps.begin(), sweeps.begin() + 300);
    EXPECT_EQ(contactDigest(terrain, few, true), contactDigest(terrain, few, false));
}

INSTANTIATE_TEST_SUITE_P(Terrains, PinnedBits, testing::ValuesIn(pinnedCases), CaseName());

}  // namespace

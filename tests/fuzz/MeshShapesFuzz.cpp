// Fuzz target: meshes of many triangles that share corners, which a text mesh of at most
// a few kilobytes cannot reach. The input describes a mesh, not its text: a pool of corners
// (from a grid, with its heights in the input, and corners that are huge, tiny, -0 or not a
// number), then triangles that pick three corners of the pool, and commands that repeat a
// triangle or lay a fan around a corner, up to thousands of triangles in all.
//
// For each mesh: the terrain is built on one thread and on several, with the same
// triangles and neighbours; every neighbour list holds exactly the other triangles that
// share a vertex value, ascending; and swept balls over it get the same bits from the
// collision grid as from the plain scan.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

#include "FuzzCheck.h"
#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

// The grid part of the pool: gridSide x gridSide corners, one unit apart.
constexpr int gridSide = 12;
// The corners that are not on the grid.
const Vector3 specialCorners[] = {
    {0.0f, 0.0f, 0.0f},
    {-0.0f, 0.0f, -0.0f},
    {3e38f, 0.0f, 0.0f},
    {-3e38f, 1.0f, 3e38f},
    {1e-40f, 0.0f, 1e-40f},
    {5000.0f, 0.0f, 5000.0f},
    {5001.0f, 0.5f, 5000.0f},
    {5000.0f, 0.25f, 5001.0f},
    {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
};
constexpr std::size_t specialCount = sizeof specialCorners / sizeof specialCorners[0];
constexpr std::size_t poolSize = gridSide * gridSide + specialCount;
// Triangles a mesh may have at most, so that an input runs in well under a second with the
// sanitizers (a smoothed normal at a corner that n triangles share reads all n of them, and
// the plain scan forms one per patch).
constexpr std::size_t mostTriangles = 4000;
// A command byte: repeat the last triangle, or lay a fan around a corner; the next byte
// gives the count in steps of countStep.
constexpr std::uint8_t repeatCommand = 0xFF;
constexpr std::uint8_t fanCommand = 0xFE;
constexpr std::size_t countStep = 16;
// Swept balls checked per mesh.
constexpr int sweepsPerMesh = 8;

// Reads the input a byte at a time; 0 once it is used up.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool left() const { return at < size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

std::vector<Vector3> cornerPool(Bytes& in) {
    std::vector<Vector3> pool;
    pool.reserve(poolSize);
    for (int i = 0; i < gridSide; ++i) {
        for (int j = 0; j < gridSide; ++j) {
            // Heights in steps of 1/16 from -8 to 8, from the input.
            const float height = (static_cast<float>(in.next()) - 128.0f) / 16.0f;
            pool.emplace_back(static_cast<float>(i), height, static_cast<float>(j));
        }
    }
    pool.insert(pool.end(), std::begin(specialCorners), std::end(specialCorners));
    return pool;
}

std::vector<MeshRecord> meshOf(Bytes& in, const std::vector<Vector3>& pool) {
    std::vector<MeshRecord> records;
    const auto corner = [&](std::uint8_t b) { return pool[b % pool.size()]; };
    while (in.left() && records.size() < mostTriangles) {
        const std::uint8_t first = in.next();
        if (first == repeatCommand && !records.empty()) {
            const std::size_t count = countStep * in.next();
            const MeshRecord last = records.back();
            records.insert(records.end(), std::min(count, mostTriangles - records.size()), last);
        } else if (first == fanCommand) {
            // Around one corner, through the grid's corners in turn.
            const Vector3 hub = corner(in.next());
            const std::size_t count = countStep * in.next();
            for (std::size_t k = 0; k < count && records.size() < mostTriangles; ++k) {
                records.push_back(
                    {pool[(k + 1) % (gridSide * gridSide)], hub, pool[k % (gridSide * gridSide)]});
            }
        } else {
            const Vector3 p = corner(first);
            const Vector3 q = corner(in.next());
            records.push_back({p, q, corner(in.next())});
        }
    }
    return records;
}

// Whether two triangles share a vertex value (exact equality, as the linking matches).
bool shareAVertex(const Triangle& a, const Triangle& b) {
    for (int j = 0; j < 3; ++j) {
        if (b.hasVertex(*a.getVertex(j))) {
            return true;
        }
    }
    return false;
}

// The numbers of a terrain's triangles by address.
std::unordered_map<const Triangle*, std::size_t> numbersOf(const Terrain& terrain) {
    std::unordered_map<const Triangle*, std::size_t> number;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        number[&terrain.getTriangle(i)] = i;
    }
    return number;
}

// A few triangles, each against every other, in both terrains.
void checkNeighbours(const Terrain& plain, const Terrain& terrain, Bytes& in) {
    const std::unordered_map<const Triangle*, std::size_t> number = numbersOf(terrain);
    const std::unordered_map<const Triangle*, std::size_t> plainNumber = numbersOf(plain);
    const std::size_t count = terrain.triangleCount();
    for (int sample = 0; sample < 4; ++sample) {
        const std::size_t i = (static_cast<std::size_t>(in.next()) * 257 + in.next()) % count;
        std::vector<std::size_t> plainListed;
        for (const Triangle* n : plain.getTriangle(i).getNeighbours()) {
            plainListed.push_back(plainNumber.at(n));
        }
        const Triangle& t = terrain.getTriangle(i);
        std::vector<std::size_t> expected;
        for (std::size_t u = 0; u < count; ++u) {
            if (u != i && shareAVertex(t, terrain.getTriangle(u))) {
                expected.push_back(u);
            }
        }
        std::vector<std::size_t> listed;
        for (const Triangle* n : t.getNeighbours()) {
            listed.push_back(number.at(n));
        }
        FUZZ_CHECK(listed == expected,
                   "a triangle's neighbours are the others that share a vertex, ascending");
        FUZZ_CHECK(plainListed == expected, "one thread and several link alike");
    }
}

void checkSweeps(const Terrain& terrain, const std::vector<Vector3>& pool, Bytes& in) {
    PhysicsEngine grid;
    grid.searchWith(terrain.triangleIndex());
    PhysicsEngine bruteForce;
    bruteForce.setBruteForce(true);
    for (int s = 0; s < sweepsPerMesh; ++s) {
        // From above a corner of the pool to near another, of a radius from the input.
        const Vector3 from = pool[in.next() % pool.size()] + Vector3(0.0f, 2.0f, 0.0f);
        const Vector3 to = pool[in.next() % pool.size()] - Vector3(0.0f, 0.5f, 0.0f);
        const float radius = static_cast<float>(in.next()) / 256.0f;
        Vector3 gridNormal;
        Vector3 bruteNormal;
        const float tGrid =
            grid.earliestContact(from, to, radius, terrain.getPatches(), gridNormal);
        const float tBrute =
            bruteForce.earliestContact(from, to, radius, terrain.getPatches(), bruteNormal);
        const auto bits = [](float f) {
            std::uint32_t b = 0;
            std::memcpy(&b, &f, sizeof b);
            return b;
        };
        FUZZ_CHECK(bits(tGrid) == bits(tBrute), "the grid finds the plain scan's time");
        FUZZ_CHECK(bits(gridNormal.x) == bits(bruteNormal.x) &&
                       bits(gridNormal.y) == bits(bruteNormal.y) &&
                       bits(gridNormal.z) == bits(bruteNormal.z),
                   "the grid finds the plain scan's normal");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const std::vector<Vector3> pool = cornerPool(in);
    const std::vector<MeshRecord> records = meshOf(in, pool);
    if (records.empty()) {
        return 0;
    }
    // What remains of the input (from its start again when it is used up) picks the
    // triangles and sweeps that are checked.
    Bytes checks{data, size};
    const Terrain plain(records, {}, 1);
    const Terrain threaded(records, {}, 4);
    FUZZ_CHECK(plain.triangleCount() == records.size(), "one triangle per record");
    FUZZ_CHECK(threaded.triangleCount() == records.size(), "one triangle per record");
    checkNeighbours(plain, threaded, checks);
    checkSweeps(threaded, pool, checks);
    return 0;
}

// The hash-indexed linking must give the neighbour lists of the plain scan exactly, in
// the same order, on every kind of mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "world/MeshFile.h"
#include "world/NeighbourIndex.h"

namespace {

using Corners = std::vector<std::array<Vector3, 3>>;

// The same triangles built twice on vertex objects of their own, one set linked by the
// index and one by the plain scan.
struct LinkedTwice {
    std::deque<Vector3> vertices;
    std::deque<Triangle> indexed;
    std::deque<Triangle> scanned;
    std::map<const Triangle*, std::size_t> position;

    explicit LinkedTwice(const Corners& corners) {
        NeighbourIndex index;
        std::vector<Triangle*> scanList;
        for (const auto& c : corners) {
            Triangle* a =
                &indexed.emplace_back(&vertices.emplace_back(c[0]), &vertices.emplace_back(c[1]),
                                      &vertices.emplace_back(c[2]), true);
            index.link(a);
            Triangle* b =
                &scanned.emplace_back(&vertices.emplace_back(c[0]), &vertices.emplace_back(c[1]),
                                      &vertices.emplace_back(c[2]), true);
            scanList.push_back(b);
            linkNeighboursByScan(scanList, b);
            position[a] = indexed.size() - 1;
            position[b] = scanned.size() - 1;
        }
    }

    std::vector<std::size_t> positions(const Triangle& t) const {
        std::vector<std::size_t> result;
        for (const Triangle* n : t.getNeighbours()) {
            result.push_back(position.at(n));
        }
        return result;
    }

    // Returns the number of links, and checks that both ways give the same lists.
    std::size_t expectSameLists() const {
        std::size_t links = 0;
        for (std::size_t i = 0; i < indexed.size(); ++i) {
            const std::vector<std::size_t> a = positions(indexed[i]);
            const std::vector<std::size_t> b = positions(scanned[i]);
            EXPECT_EQ(a, b) << "triangle " << i;
            links += a.size();
        }
        return links;
    }
};

// A small pool of values, so that corners repeat: shared corners, fans, duplicates,
// both zeros, and a few values that differ from others by one unit in the last place.
Corners mixedShapes(std::size_t count, std::uint32_t seed) {
    std::uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const float pool[] = {0.0f,
                          -0.0f,
                          1.0f,
                          2.0f,
                          -1.0f,
                          0.5f,
                          std::nextafter(1.0f, 2.0f),
                          std::nextafter(0.0f, 1.0f),
                          3.25f,
                          4.0f,
                          5.0f,
                          -6.0f,
                          7.5f,
                          8.0f,
                          9.0f,
                          10.0f,
                          -11.0f,
                          12.0f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
    const std::size_t poolSize = sizeof pool / sizeof pool[0];
    auto value = [&] {
        // Not-a-number and infinity now and then only.
        const std::size_t k = next() % (poolSize * 8);
        return k < poolSize ? pool[k] : pool[k % (poolSize - 2)];
    };
    auto point = [&] { return Vector3(value(), value(), value()); };
    const Vector3 hub(0.0f, 0.0f, 0.0f);
    Corners corners;
    while (corners.size() < count) {
        switch (next() % 12) {
            case 0:  // a fan around the origin (given as -0 half the time)
                corners.push_back(
                    {next() % 2 ? hub : Vector3(-0.0f, 0.0f, -0.0f), point(), point()});
                break;
            case 1:  // an exact duplicate of an earlier triangle, on new objects
                if (!corners.empty()) {
                    corners.push_back(corners[next() % corners.size()]);
                    break;
                }
                [[fallthrough]];
            case 2:  // two equal corners (degenerate)
            {
                const Vector3 p = point();
                corners.push_back({p, p, point()});
                break;
            }
            default:
                corners.push_back({point(), point(), point()});
        }
    }
    return corners;
}

// A grid with the diagonal of each quad chosen at random, as terrains are made.
Corners grid(int columns, int rows, std::uint32_t seed) {
    Corners corners;
    std::uint32_t state = seed;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            state = state * 1664525u + 1013904223u;
            const Vector3 a(i * 0.5f, 0.0f, j * 0.5f), b((i + 1) * 0.5f, 0.0f, j * 0.5f);
            const Vector3 c((i + 1) * 0.5f, 0.0f, (j + 1) * 0.5f),
                d(i * 0.5f, 0.0f, (j + 1) * 0.5f);
            if (state & 0x100) {
                corners.push_back({a, d, b});
                corners.push_back({c, b, d});
            } else {
                corners.push_back({a, d, c});
                corners.push_back({a, c, b});
            }
        }
    }
    return corners;
}

TEST(NeighbourIndex, GivesThePlainScansListsOnMixedShapes) {
    for (std::uint32_t seed : {1u, 2u}) {
        const LinkedTwice linked(mixedShapes(2500, seed));
        EXPECT_GT(linked.expectSameLists(), 6000u) << "the mix must link a lot";
    }
}

TEST(NeighbourIndex, GivesThePlainScansListsOnAGrid) {
    const LinkedTwice linked(grid(40, 40, 7));
    EXPECT_GT(linked.expectSameLists(), 3200u * 6);
}

TEST(NeighbourIndex, GivesThePlainScansListsOnTheDefaultTerrain) {
    const std::vector<MeshRecord> records = readMeshFile(
        std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile);
    Corners corners;
    for (const MeshRecord& r : records) {
        corners.push_back({r.q, r.p, r.r});
    }
    const LinkedTwice linked(corners);
    linked.expectSameLists();
}

TEST(NeighbourIndex, ACornerIsEnoughAndTheLastDigitBreaksIt) {
    const float nextToOne = std::nextafter(1.0f, 2.0f);
    const LinkedTwice linked({{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)},
                              {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 0, 1)},
                              {Vector3(nextToOne, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 1)},
                              {Vector3(-0.0f, 0, 0), Vector3(5, 0, 5), Vector3(5, 0, 6)}});
    linked.expectSameLists();
    EXPECT_EQ(linked.positions(linked.indexed[0]), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(linked.positions(linked.indexed[1]), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(linked.positions(linked.indexed[2]).empty());
    EXPECT_EQ(linked.positions(linked.indexed[3]), (std::vector<std::size_t>{0}));
}

TEST(NeighbourIndex, NotANumberMatchesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LinkedTwice linked({{Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)},
                              {Vector3(nan, 0, 0), Vector3(7, 0, 0), Vector3(7, 0, 1)}});
    linked.expectSameLists();
    EXPECT_TRUE(linked.positions(linked.indexed[1]).empty());
}

}  // namespace

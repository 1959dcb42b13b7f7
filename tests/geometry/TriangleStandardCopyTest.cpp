// A triangle's standard copy (the triangle in the coordinates of its frame 0) through the
// triangle's copies and moves: a copy or a move shares the one made before, a moved
// triangle whose copy was not yet made makes it as its source would have (at the origin for
// one that has no frame), and the last triangle to let it go frees it.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

namespace {

// Corners a triangle may have: a proper one far from the origin, and a collinear one,
// which has no frame and whose standard copy lies at the origin.
struct Corners {
    const char* name;
    Vector3 v[3];
    bool atOrigin;
};

const Corners cornerCases[] = {
    {"proper, far out",
     {{1.0e6f, 2.0f, -3.0e5f}, {1.0e6f, 2.5f, -2.99e5f}, {1.00002e6f, 1.0f, -3.0e5f}},
     false},
    {"collinear", {{1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}, {4.0f, 5.0f, 6.0f}}, true},
    {"a corner not a number",
     {{1.0f, 2.0f, 3.0f}, {2.0f, std::nanf(""), 4.0f}, {4.0f, 5.0f, 9.0f}},
     true},
    // Edge 0 (V0 to V2) longer than the largest float: no frame 0, and its copy at the origin.
    {"edge 0 beyond the floats",
     {{-3.0e38f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {3.0e38f, 0.0f, 0.0f}},
     true},
    {"a corner infinite",
     {{1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}, {std::numeric_limits<float>::infinity(), 5.0f, 9.0f}},
     true},
};

void expectStandardVertices(const Triangle& t, const Triangle& standard, const char* name) {
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(*standard.getVertex(j), t.getStandardVertex(j)) << name << ", vertex " << j;
    }
}

TEST(TriangleStandardCopy, IsSharedByCopiesAndMoves) {
    for (const Corners& c : cornerCases) {
        Vector3 v[3] = {c.v[0], c.v[1], c.v[2]};
        Triangle t(&v[0], &v[1], &v[2], false);
        const Triangle* standard = t.getStandardCopy();
        ASSERT_NE(standard, nullptr);
        const Triangle copied(t);
        EXPECT_EQ(copied.getStandardCopy(), standard) << c.name << ": copied";
        Triangle assigned;
        assigned = t;
        EXPECT_EQ(assigned.getStandardCopy(), standard) << c.name << ": assigned";
        const Triangle moved(std::move(t));
        EXPECT_EQ(moved.getStandardCopy(), standard) << c.name << ": moved";
        Triangle moveAssigned;
        moveAssigned = Triangle(moved);
        EXPECT_EQ(moveAssigned.getStandardCopy(), standard) << c.name << ": move-assigned";
    }
}

// Moved before its standard copy was made, a triangle makes it as the source would: for a
// triangle with no frame, on three points at the origin.
TEST(TriangleStandardCopy, AMovedTriangleMakesItAsItsSourceWould) {
    for (const Corners& c : cornerCases) {
        Vector3 v[3] = {c.v[0], c.v[1], c.v[2]};
        Triangle reference(&v[0], &v[1], &v[2], false);
        const Triangle* expected = reference.getStandardCopy();
        ASSERT_NE(expected, nullptr);

        Triangle source(&v[0], &v[1], &v[2], false);
        const Triangle moved(std::move(source));
        Triangle moveAssigned;
        moveAssigned = Triangle(&v[0], &v[1], &v[2], false);
        for (const Triangle* t : {&moved, static_cast<const Triangle*>(&moveAssigned)}) {
            const Triangle* standard = t->getStandardCopy();
            ASSERT_NE(standard, nullptr) << c.name;
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(*standard->getVertex(j), *expected->getVertex(j))
                    << c.name << ", vertex " << j;
                if (c.atOrigin) {
                    EXPECT_EQ(*standard->getVertex(j), Vector3(0.0f, 0.0f, 0.0f)) << c.name;
                }
            }
            expectStandardVertices(*t, *standard, c.name);
            // The same triangle, made on the same points: what it is and how it faces.
            EXPECT_EQ(standard->getDefect(), expected->getDefect()) << c.name;
            EXPECT_EQ(standard->isDegenerate(), expected->isDegenerate()) << c.name;
            EXPECT_EQ(standard->getNormal(), expected->getNormal()) << c.name;
        }
    }
}

// The bytes the allocator holds for the program.
std::size_t bytesInUse() {
    return mallinfo2().uordblks;
}

// Each standard copy is freed with the last triangle that shares it: making, sharing and
// dropping many leaves the memory in use where it was. (Under a sanitizer, whose allocator
// the count does not see, its leak check guards the same.)
TEST(TriangleStandardCopy, IsFreedWithTheLastShare) {
    constexpr std::size_t triangles = 20000;
    // Less than a tenth of what the standard copies would hold if none were freed.
    const std::size_t leakThreshold = triangles * sizeof(Triangle) / 10;
    std::vector<Vector3> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    {
        // Warm up the allocator's own structures.
        std::vector<Triangle> warm;
        warm.reserve(triangles);
    }
    const std::size_t before = bytesInUse();
    {
        std::vector<Triangle> made;
        made.reserve(triangles);
        for (std::size_t k = 0; k < triangles; ++k) {
            made.emplace_back(&v[0], &v[1], &v[2], false);
            made.back().getStandardCopy();
        }
        std::vector<Triangle> copies(made.begin(), made.end());
        std::vector<Triangle> moved = std::move(copies);
    }
    const std::size_t after = bytesInUse();
    EXPECT_LT(after, before + leakThreshold) << "before " << before << ", after " << after;
}

}  // namespace

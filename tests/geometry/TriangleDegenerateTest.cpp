// Triangles with no usable normal or frames: coincident, collinear, non-finite or
// out-of-range vertices. None of them may hand out a not-a-number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/Triangle.h"
#include "geometry/TriangleTestHelpers.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* what;
    Vector3 v0, v1, v2;
    // Only the frames fail: the normal alone is fine.
    bool framesOnly = false;
};

const Case kDegenerate[] = {
    {"two coincident vertices", {1, 1, 1}, {1, 1, 1}, {2, 3, 4}},
    {"three coincident vertices", {5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
    {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    {"collinear, middle vertex last", {0, 0, 0}, {4, 0, 0}, {2, 0, 0}},
    {"not-a-number coordinate", {kNaN, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"infinite coordinate", {0, 0, 0}, {kInf, 0, 0}, {0, 0, 1}},
    {"minus infinite coordinate", {0, 0, 0}, {1, 0, 0}, {0, -kInf, 1}},
    {"cross product overflows", {0, 0, 0}, {1e30f, 0, 0}, {0, 0, 1e30f}},
    {"cross product underflows", {0, 0, 0}, {1e-30f, 0, 0}, {0, 0, 1e-30f}},
    // The edge's direction normalises to a length other than 1 and has no axis to turn
    // about.
    {"edge too short to turn onto x", {0, 0, 0}, {1e-20f, 0, 0}, {0, 1, 0}, true},
    // Edge 1 is 2e-6 radians off x, below what the float arc cosine of its direction
    // resolves (about 3.4e-4): it is not turned at all, and V2 is left on the x axis with
    // no direction to turn into the xz plane.
    {"too thin along x", {0, 0, 0}, {0.5f, 0, 1e-6f}, {1, 0, 0}, true},
};

bool sameBits(const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(TriangleDegenerate, HandsOutZerosAndIdentitiesNeverNotANumber) {
    for (const Case& c : kDegenerate) {
        SCOPED_TRACE(c.what);
        VertexStore store;
        Vector3* v0 = store.add(c.v0);
        Vector3* v1 = store.add(c.v1);
        Vector3* v2 = store.add(c.v2);
        const Triangle t(v0, v1, v2, false);

        EXPECT_TRUE(t.isDegenerate());
        EXPECT_EQ(t.getNormal(), Vector3(0, 0, 0));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(*t.getFrame(k), Matrix4::identity());
            EXPECT_EQ(t.getEdgeEnd(k), Vector3(0, 0, 0));
        }
        const Triangle* copy = t.getStandardCopy();
        ASSERT_NE(copy, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(*copy->getVertex(i), Vector3(0, 0, 0));
        }
        EXPECT_EQ(t.vertexNormal({0, -1, 0}, c.v0), Vector3(0, 0, 0));
        EXPECT_EQ(t.edgeNormal({0, -1, 0}, c.v0, c.v1), Vector3(0, 0, 0));

        // The caller's vertices are as they were, not-a-number included.
        EXPECT_TRUE(sameBits(*v0, c.v0));
        EXPECT_TRUE(sameBits(*v1, c.v1));
        EXPECT_TRUE(sameBits(*v2, c.v2));
        EXPECT_EQ(t.getVertex(0), v0);
    }
}

TEST(TriangleDegenerate, FramelessDegenerateHasAZeroNormalAndNoStandardCopy) {
    for (const Case& c : kDegenerate) {
        if (c.framesOnly) {
            continue;
        }
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2, true);
        EXPECT_TRUE(t.isDegenerate());
        EXPECT_EQ(t.getNormal(), Vector3(0, 0, 0));
        EXPECT_EQ(t.getStandardCopy(), nullptr);
        EXPECT_EQ(t.getEdgeEnd(0), Vector3(0, 0, 0));
    }
}

TEST(TriangleDegenerate, ThinButProperTrianglesAreNotDegenerate) {
    const Case cases[] = {
        {"height 1e-3 of the base", {0, 0, 0}, {0.5f, 1e-3f, 0}, {1, 0, 0}},
        {"height 1e-3 of the base, tilted", {0, 0, 0}, {0.5f, 1e-3f, 0.5f}, {1, 0, 1}},
        {"small", {0, 0, 0}, {1e-5f, 0, 0}, {0, 0, 1e-5f}},
        {"large", {-1e6f, 0, 0}, {1e6f, 0, 0}, {0, 0, 1e6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2);
        EXPECT_FALSE(t.isDegenerate());
        EXPECT_NEAR(t.getNormal().length(), 1.0f, 1e-6);
        EXPECT_GT(t.getStandardCopy()->getVertex(1)->z, 0.0f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(t.getFrame(k)->isFinite());
            EXPECT_GT(t.getEdgeEnd(k).x, 0.0f);
        }
    }
}

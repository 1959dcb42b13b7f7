// Triangles with no usable normal or frames: coincident, collinear, non-finite or
// out-of-range vertices. None of them may hand out a not-a-number.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "geometry/Triangle.h"
#include "geometry/TriangleTestHelpers.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* what;
    Vector3 v0, v1, v2;
};

// No triangle at all: the corners coincide, lie on one line, or are not finite.
const Case kDegenerate[] = {
    {"two coincident vertices", {1, 1, 1}, {1, 1, 1}, {2, 3, 4}},
    {"three coincident vertices", {5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
    {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    {"collinear, middle vertex last", {0, 0, 0}, {4, 0, 0}, {2, 0, 0}},
    {"collinear along x far out", {1e30f, 0, 0}, {-1e30f, 0, 0}, {3, 0, 0}},
    {"not-a-number coordinate", {kNaN, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"infinite coordinate", {0, 0, 0}, {kInf, 0, 0}, {0, 0, 1}},
    {"minus infinite coordinate", {0, 0, 0}, {1, 0, 0}, {0, -kInf, 1}},
};

// Proper triangles at the limits of floats, each of which once came out degenerate. They
// take full part: a unit normal, and frames that put each edge on +x.
const Case kAtTheLimits[] = {
    {"cross product overflows in float", {0, 0, 0}, {1e30f, 0, 0}, {0, 0, 1e30f}},
    {"cross product underflows in float", {0, 0, 0}, {1e-30f, 0, 0}, {0, 0, 1e-30f}},
    {"edge too short to square in float", {0, 0, 0}, {1e-20f, 0, 0}, {0, 1, 0}},
    {"tiny and tilted", {1e-25f, 2e-25f, 0}, {3e-25f, -1e-25f, 1e-25f}, {0, 1e-25f, 4e-25f}},
    {"huge and tilted", {1e25f, 2e25f, 0}, {3e25f, -1e25f, 1e25f}, {0, 1e25f, 4e25f}},
    {"too thin along x for the arc cosine", {0, 0, 0}, {0.5f, 0, 1e-6f}, {1, 0, 0}},
    {"sliver 10000 by 2", {0, 0, 0}, {10000, 0, 2}, {2, 0, 0}},
    {"sliver 1e-7 high along a diagonal", {0, 0, 0}, {0.5f, 0.5f, 0.5f + 1e-7f}, {1, 1, 1}},
    // Edge 0 tilted too little for the arc cosine of its direction (which reads as 1, no
    // turn), with V1 on the x axis: the arc cosines leave V1 exactly on the edge's line, and
    // the frame is made again from arc tangents; after the edge's turn V1 lies below the
    // plane y = 0 when the edge rises (turned about -x into z > 0), above it when it falls.
    {"edge 0 rising 1e-5, V1 on the x axis", {0, 0, 0}, {0.5f, 0, 0}, {1, 1e-5f, 0}},
    {"edge 0 falling 1e-5, V1 on the x axis", {0, 0, 0}, {0.5f, 0, 0}, {1, -1e-5f, 0}},
    {"edge 0 rising 3e-4 and across, V1 on the x axis", {0, 0, 0}, {0.5f, 0, 0}, {1, 3e-4f, 1e-5f}},
    {"level, edge along -x at 44/49",
     {8.53061199f, 6.25662947f, -21.1200008f},
     {8.53061199f, 8, -22},
     {7.63265324f, 8, -22}},
};

// The longest edge, in double.
double largestEdge(const Case& c) {
    auto distance = [](const Vector3& p, const Vector3& q) {
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    return std::max({distance(c.v0, c.v1), distance(c.v0, c.v2), distance(c.v1, c.v2)});
}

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
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2, true);
        EXPECT_TRUE(t.isDegenerate());
        EXPECT_EQ(t.getNormal(), Vector3(0, 0, 0));
        EXPECT_EQ(t.getStandardCopy(), nullptr);
        EXPECT_EQ(t.getEdgeEnd(0), Vector3(0, 0, 0));
    }
}

TEST(TriangleDegenerate, ThinSmallAndLargeTrianglesTakeFullPart) {
    std::vector<Case> cases(std::begin(kAtTheLimits), std::end(kAtTheLimits));
    cases.push_back({"height 1e-3 of the base", {0, 0, 0}, {0.5f, 1e-3f, 0}, {1, 0, 0}});
    cases.push_back({"height 1e-3 of the base, tilted", {0, 0, 0}, {0.5f, 1e-3f, 0.5f}, {1, 0, 1}});
    cases.push_back({"small", {0, 0, 0}, {1e-5f, 0, 0}, {0, 0, 1e-5f}});
    cases.push_back({"large", {-1e6f, 0, 0}, {1e6f, 0, 0}, {0, 0, 1e6f}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2);
        EXPECT_FALSE(t.isDegenerate());
        EXPECT_EQ(t.getDefect(), TriangleDefect::none);
        EXPECT_TRUE(t.hasUsableFace());
        EXPECT_NEAR(t.getNormal().length(), 1.0f, 1e-6);
        EXPECT_GT(t.getStandardCopy()->getVertex(1)->z, 0.0f);

        // Each frame takes its edge's start to the origin and its end onto +x, within the
        // arc cosines' tilt (3.5e-4 rad) of the triangle's size.
        const double tolerance = 4e-4 * largestEdge(c);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "frame " << k);
            EXPECT_TRUE(t.hasUsableEdge(k));
            const Matrix4& frame = *t.getFrame(k);
            EXPECT_TRUE(frame.isFinite());
            const Vector3 start = t.getVertex(Triangle::edgeStartVertex[k])->transformPoint(frame);
            const Vector3 end = t.getVertex(Triangle::edgeEndVertex[k])->transformPoint(frame);
            const Vector3 edgeEnd = t.getEdgeEnd(k);
            EXPECT_GT(edgeEnd.x, 0.0f);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(start[i], 0.0, tolerance) << "start, component " << i;
                EXPECT_NEAR(end[i], edgeEnd[i], tolerance) << "end, component " << i;
            }
        }
    }
}

// Beyond the range of floats (an edge longer than the largest float) no float frame can
// hold the triangle: the edges that overflow are left out, and said so; nothing is a NaN.
TEST(TriangleDegenerate, EdgesLongerThanTheLargestFloatAreLeftOutAndNamed) {
    VertexStore store;
    const Triangle t = store.build({-3e38f, 0, 0}, {0, 0, 1}, {3e38f, 0, 0});
    EXPECT_FALSE(t.isDegenerate());
    EXPECT_EQ(t.getDefect(), TriangleDefect::beyondFloatRange);
    EXPECT_EQ(t.getNormal(), Vector3(0, 1, 0));
    EXPECT_FALSE(t.hasUsableEdge(0));
    EXPECT_FALSE(t.hasUsableFace());
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(t.getFrame(k)->isFinite());
        EXPECT_TRUE(t.getEdgeEnd(k).isFinite());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(t.getStandardCopy()->getVertex(i)->isFinite());
    }
}

// When the edge too long for floats is edge 1 or 2, frame 0 still holds the face (edge 0
// and the remaining vertex fit), and every other edge its own: only that edge is left out.
TEST(TriangleDegenerate, OnlyTheEdgeBeyondFloatsIsLeftOutWhenItIsNotEdgeZero) {
    struct Wide {
        const char* what;
        Vector3 v0, v1, v2;
        int overflowing;
    };
    const Wide cases[] = {
        {"edge 2, V1 to V2", {0, 0, 1.5e38f}, {1.8e38f, 0, 0}, {-1.8e38f, 0, 0}, 2},
        {"edge 1, V0 to V1", {1.8e38f, 0, 0}, {-1.8e38f, 0, 0}, {0, 0, 1.5e38f}, 1},
    };
    for (const Wide& c : cases) {
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2);
        EXPECT_EQ(t.getDefect(), TriangleDefect::beyondFloatRange);
        EXPECT_TRUE(t.hasUsableFace());
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(t.hasUsableEdge(k), k != c.overflowing) << "edge " << k;
        }
        // The standard copy is the triangle in frame 0: S1 as far from the origin as V1 is
        // from V0, within the frame's rounding.
        const Vector3 s1 = *t.getStandardCopy()->getVertex(1);
        ASSERT_TRUE(s1.isFinite()) << s1;
        EXPECT_GT(s1.z, 0.0f);
        const double dx = double(c.v1.x) - c.v0.x, dz = double(c.v1.z) - c.v0.z;
        EXPECT_NEAR(std::hypot(double(s1.x), double(s1.z)), std::hypot(dx, dz),
                    1e-5 * std::hypot(dx, dz));
    }
}

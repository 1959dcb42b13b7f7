// The three standard-orientation frames of a triangle, its edge ends and its standard copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/GeometryConstants.h"
#include "geometry/Triangle.h"
#include "geometry/TriangleTestHelpers.h"
#include "math/Matrix4.h"
#include "math/SoftwareMatrixStack.h"
#include "support/FrameDigest.h"
#include "world/MeshFile.h"

namespace {

// How far a frame may place a point from where the exact rotation would, relative to the
// triangle's size (its longest edge). Each frame rotation turns by about 8e-7 of its
// angle too far (the degrees-per-radian factor), and the float arc cosine of a ratio near
// +-1 turns a last-bit error of the ratio into an angle error of about 6e-8 / sin(angle):
// a remaining vertex that already lies close to the xz plane gets the least precise
// second rotation. Measured over the table below: up to 1.5e-5 of the size.
constexpr double kFrameTolerance = 5e-5;

// Edge start, edge end and remaining vertex of edge k, as vertex indices.
constexpr int kEdge[3][3] = {{0, 2, 1}, {0, 1, 2}, {1, 2, 0}};

double size(const Triangle& t) {
    const Vector3 v0 = *t.getVertex(0), v1 = *t.getVertex(1), v2 = *t.getVertex(2);
    return std::max({(v1 - v0).length(), (v2 - v0).length(), (v2 - v1).length()});
}

// The rotation part of a frame applied to a direction.
Vector3 rotateDirection(const Vector3& d, const Matrix4& m) {
    return d.transformPoint(m) - Vector3(0, 0, 0).transformPoint(m);
}

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i << " of " << actual;
    }
}

// A MatrixStack that records what is asked of it and computes it in software.
class RecordingStack : public MatrixStack {
  public:
    struct Rotation {
        float angle, x, y, z;
    };
    void push() override {
        ++depth;
        ++pushes;
        inner.push();
    }
    void pop() override {
        --depth;
        inner.pop();
    }
    void loadIdentity() override { inner.loadIdentity(); }
    void rotate(float angle, float x, float y, float z) override {
        rotations.push_back({angle, x, y, z});
        inner.rotate(angle, x, y, z);
    }
    void translate(float x, float y, float z) override {
        translations.emplace_back(x, y, z);
        inner.translate(x, y, z);
    }
    Matrix4 current() const override { return inner.current(); }

    SoftwareMatrixStack inner;
    int depth = 0;
    int pushes = 0;
    std::vector<Rotation> rotations;
    std::vector<Vector3> translations;
};

struct Corners {
    std::string what;
    Vector3 v0, v1, v2;
};

// The special paths of the frame computation, then random triangles from a fixed seed.
std::vector<Corners> triangleTable() {
    std::vector<Corners> table = {
        {"3-4-5", {0, 0, 0}, {3, 0, 0}, {0, 0, 4}},
        {"edge 0 on +x", {0, 0, 0}, {1, 0, 1}, {2, 0, 0}},
        {"edge 0 on -x", {0, 0, 0}, {-1, 0, 1}, {-2, 0, 0}},
        {"remaining vertex below y = 0", {0, 0, 0}, {0.5f, -1, 0.3f}, {1, 0, 0}},
        {"remaining vertex above y = 0", {0, 0, 0}, {0.5f, 1, 0.3f}, {1, 0, 0}},
        {"away from the origin", {10, -3, 7}, {12.5f, 4, -1}, {-6, 2, 9.25f}},
        {"edge parallel to x up to rounding", {1, 2, 3}, {1.5f, 2, 4}, {3, 2.0000002f, 3}},
        {"thin", {0, 0, 0}, {0.5f, 0.001f, 0}, {1, 0, 0}},
        // Edges exactly along an axis, on level ground and on the rim of a terrain whose
        // grid spacing (44 / 49) normalises to 0.99999994 along x.
        {"edge 2 along -x on a level rim",
         {8.53061199f, 6.25662947f, -21.1200008f},
         {8.53061199f, 8, -22},
         {7.63265324f, 8, -22}},
        {"level, edges along +x and z", {0, 0, 0}, {0, 0, 0.897958755f}, {0.897958755f, 0, 0}},
        {"level, edges along -x and -z",
         {3, 2, 1},
         {3, 2, 1 - 0.897958755f},
         {3 - 0.897958755f, 2, 1}},
        {"level, 44/49 from far out", {-22, 5, 21.1020412f}, {-22, 5, 22}, {-21.1020412f, 5, 22}},
        {"edges along y", {1, 0, 1}, {1, 0.897958755f, 1}, {1.5f, 0.3f, 1.2f}},
    };
    std::mt19937 engine(7u);
    auto coordinate = [&engine]() {
        return static_cast<float>(static_cast<int>(engine() % 100001u) - 50000) / 1000.0f;
    };
    for (int i = 0; i < 300; ++i) {
        Corners c{"random " + std::to_string(i), {}, {}, {}};
        for (Vector3* v : {&c.v0, &c.v1, &c.v2}) {
            *v = Vector3(coordinate(), coordinate(), coordinate());
        }
        table.push_back(c);
    }
    return table;
}

}  // namespace

TEST(TriangleFrames, TheThreeFourFiveTriangle) {
    VertexStore store;
    const Triangle t = store.build({0, 0, 0}, {3, 0, 0}, {0, 0, 4});
    EXPECT_FALSE(t.isDegenerate());
    EXPECT_EQ(t.getNormal(), Vector3(0, -1, 0));

    const float lengths[3] = {4, 3, 5};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(::testing::Message() << "edge " << k);
        const Vector3 end = t.getEdgeEnd(k);
        EXPECT_NEAR(end.x, lengths[k], kFrameTolerance * 5);
        EXPECT_EQ(end.y, 0.0f);
        EXPECT_EQ(end.z, 0.0f);
    }

    const Triangle* copy = t.getStandardCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*copy->getVertex(0), Vector3(0, 0, 0));
    expectNear(*copy->getVertex(1), Vector3(0, 0, 3), kFrameTolerance * 5);
    EXPECT_EQ(copy->getVertex(1)->y, 0.0f);
    EXPECT_EQ(*copy->getVertex(2), t.getEdgeEnd(0));
    EXPECT_EQ(copy->getStandardCopy(), nullptr);

    // Edge 1 already runs from the origin along +x with V2 at z > 0: the identity.
    EXPECT_EQ(*t.getFrame(1), Matrix4::identity());
}

TEST(TriangleFrames, FrameZeroOfTheThreeFourFiveTriangleTurnsByTheFactorAndInOrder) {
    // arccos(0) and arccos(-1) in degrees with 57.295826 per radian, just over 90 and 180.
    const float angle1 = std::acos(0.0f) * kDegreesPerRadian;
    const float angle2 = std::acos(-1.0f) * kDegreesPerRadian;
    ASSERT_GT(angle1, 90.0f);
    ASSERT_GT(angle2, 180.0f);

    Vector3 v0(0, 0, 0), v1(3, 0, 0), v2(0, 0, 4);
    RecordingStack stack;
    const Triangle t(&v0, &v1, &v2, false, stack);

    // Three frames of four rotations each, in the order 2, 1, 0: frame 0 comes last.
    ASSERT_EQ(stack.rotations.size(), 12u);
    ASSERT_EQ(stack.translations.size(), 3u);
    const RecordingStack::Rotation* frame0 = &stack.rotations[8];
    const RecordingStack::Rotation expected[4] = {
        {angle1, 0, 1, 0}, {angle2, 1, 0, 0}, {angle2, 1, 0, 0}, {angle1, 0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(::testing::Message() << "rotation " << i << " of frame 0");
        EXPECT_EQ(frame0[i].angle, expected[i].angle);
        EXPECT_EQ(frame0[i].x, expected[i].x);
        EXPECT_EQ(frame0[i].y, expected[i].y);
        EXPECT_EQ(frame0[i].z, expected[i].z);
    }
    // Frame 2 starts at V1, frame 1 and frame 0 at V0.
    EXPECT_EQ(stack.translations[0], -v1);
    EXPECT_EQ(stack.translations[2], -v0);

    // The rotation of frame 0 carries the normal (0, -1, 0) to about +y.
    expectNear(rotateDirection(t.getNormal(), *t.getFrame(0)), Vector3(0, 1, 0), kFrameTolerance);
}

TEST(TriangleFrames, EdgeAlongMinusXTurnsByExactlyHalfATurn) {
    Vector3 v0(0, 0, 0), v1(-1, 0, 1), v2(-2, 0, 0);
    RecordingStack stack;
    const Triangle t(&v0, &v1, &v2, false, stack);
    ASSERT_FALSE(t.isDegenerate());

    // First rotation of frame 0: exactly 180 about y; second: the factor's 180 about +x,
    // since the remaining vertex has y exactly 0 there, not below it.
    EXPECT_EQ(stack.rotations[8].angle, kHalfTurnDegrees);
    EXPECT_EQ(stack.rotations[8].y, 1.0f);
    EXPECT_EQ(stack.rotations[9].angle, std::acos(-1.0f) * kDegreesPerRadian);
    EXPECT_EQ(stack.rotations[9].x, 1.0f);

    const Triangle* copy = t.getStandardCopy();
    EXPECT_NEAR(copy->getVertex(2)->x, 2.0f, 1e-6);
    EXPECT_EQ(copy->getVertex(2)->y, 0.0f);
    EXPECT_EQ(copy->getVertex(2)->z, 0.0f);
    expectNear(*copy->getVertex(1), Vector3(1, 0, 1), 1e-5);
    EXPECT_EQ(copy->getVertex(1)->y, 0.0f);
}

// An edge exactly along x normalises, for about one length in seven, to (0.99999994, 0,
// 0), which is not (1, 0, 0): it would take the general rotation about its cross product
// with x, the zero vector. It turns like +-(1, 0, 0) instead: by exactly 0 or 180 degrees
// about y.
TEST(TriangleFrames, EdgeAlongXTurnsByZeroOrAHalfTurnHoweverItsDirectionRounds) {
    struct Case {
        const char* what;
        float length;  // signed: the edge runs along -x when negative
        float angle;
    };
    const Case cases[] = {
        {"+x, 0.897958755", 0.897958755f, 0.0f},
        {"-x, 0.897958755", -0.897958755f, kHalfTurnDegrees},
        {"+x, 1.79591751", 1.79591751f, 0.0f},
        {"-x, 0.0959", -0.0958999991f, kHalfTurnDegrees},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Edge 0 runs from V0 to V2 along x; frame 0 is computed last.
        Vector3 v0(0, 1, -3), v1(0.25f, 1, -2), v2(c.length, 1, -3);

        // The plain normalisation really misses +-1: this case takes the axis path.
        Vector3 direction = v2 - v0;
        direction.normalize();
        ASSERT_NE(std::fabs(direction.x), 1.0f);
        RecordingStack stack;
        const Triangle t(&v0, &v1, &v2, false, stack);
        ASSERT_EQ(t.getDefect(), TriangleDefect::none);
        EXPECT_EQ(stack.rotations[8].angle, c.angle);
        EXPECT_EQ(stack.rotations[8].x, 0.0f);
        EXPECT_EQ(stack.rotations[8].y, 1.0f);
        EXPECT_EQ(stack.rotations[8].z, 0.0f);
        EXPECT_TRUE(t.getFrame(0)->isFinite());
        EXPECT_NEAR(t.getEdgeEnd(0).x, std::fabs(c.length), 1e-6);
        EXPECT_GT(t.getStandardCopy()->getVertex(1)->z, 0.0f);
    }
}

// An edge a hair off x (1e-9 across 0.9) whose direction's x rounds to 0.99999994 takes
// the general rotation: the float arc cosine turns it by 3.45e-4 rad, its finest step,
// so the frame is tilted by that much (as every frame within that of an axis is), but it
// is a frame: finite, with the triangle's remaining vertex at z > 0.
TEST(TriangleFrames, EdgeAHairOffXIsTiltedByTheArcCosineStepButUsable) {
    const float hairs[] = {1e-9f, -1e-9f, 1e-20f, -3e-38f};
    for (const float hair : hairs) {
        for (const bool inY : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "off x by " << hair << (inY ? " in y" : " in z"));
            VertexStore store;
            const Vector3 end(0.897958755f, inY ? hair : 0.0f, inY ? 0.0f : hair);
            const Triangle t = store.build({0, 0, 0}, {0.4f, 0, 0.5f}, end);
            ASSERT_EQ(t.getDefect(), TriangleDefect::none);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(t.getFrame(k)->isFinite());
            }
            EXPECT_NEAR(t.getEdgeEnd(0).x, 0.897958755f, 1e-6);
            const Vector3 mapped = end.transformPoint(*t.getFrame(0));
            expectNear(mapped, t.getEdgeEnd(0), 4e-4);
            EXPECT_GT(t.getStandardCopy()->getVertex(1)->z, 0.4f);
        }
    }
}

// Every bit of the normals, frames, edge ends and standard copies of the default terrain
// and of 80,000 random triangles (at four scales from 1e-3 to 1e4), pinned: the axis path
// and the clamped arc cosines act only where the plain formulas give no number, so that no
// triangle whose frames the plain formulas make changes by one bit.
TEST(TriangleFrames, DefaultTerrainAndRandomTrianglesKeepEveryBit) {
    const std::vector<MeshRecord> records = readMeshFile(
        std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile);
    VertexStore store;
    FrameDigest terrain;
    for (const MeshRecord& r : records) {
        terrain.add(store.build(r.q, r.p, r.r));
    }
    EXPECT_EQ(terrain.value(), 0x29f26d741dfa1562ull);

    FrameDigest random;
    for (const float scale : {1e-3f, 1.0f, 30.0f, 1e4f}) {
        std::vector<Vector3> corners = randomCorners(12345u, scale, 20000);
        for (std::size_t i = 0; i < corners.size(); i += 3) {
            random.add(Triangle(&corners[i], &corners[i + 1], &corners[i + 2], false));
        }
    }
    EXPECT_EQ(random.value(), 0x058669202e8347a5ull);
}

TEST(TriangleFrames, RemainingVertexBelowOrAboveTheXAxisTurnsUpIntoPositiveZ) {
    struct Case {
        const char* what;
        float y;
        float axisX;
    };
    const Case cases[] = {{"below", -1.0f, -1.0f}, {"above", 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 v0(0, 0, 0), v1(0.5f, c.y, 0.3f), v2(1, 0, 0);
        RecordingStack stack;
        const Triangle t(&v0, &v1, &v2, false, stack);
        EXPECT_EQ(stack.rotations[9].x, c.axisX);
        // Frame 0 carries V1 to the standard copy's vertex 1, at z > 0.
        const Vector3 mapped = v1.transformPoint(*t.getFrame(0));
        const Vector3 standard = *t.getStandardCopy()->getVertex(1);
        EXPECT_GT(standard.z, 0.0f);
        expectNear(mapped, standard, kFrameTolerance);
        expectNear(standard, Vector3(0.5f, 0, std::sqrt(1.09f)), kFrameTolerance);
    }
}

TEST(TriangleFrames, EveryFramePutsItsEdgeOnPlusXAndTheTriangleAtPositiveZ) {
    double worst = 0.0;
    for (const Corners& c : triangleTable()) {
        SCOPED_TRACE(c.what);
        VertexStore store;
        const Triangle t = store.build(c.v0, c.v1, c.v2);
        ASSERT_FALSE(t.isDegenerate());
        const double tolerance = kFrameTolerance * size(t);
        auto check = [&](const Vector3& actual, const Vector3& expected) {
            expectNear(actual, expected, tolerance);
            for (int i = 0; i < 3; ++i) {
                worst = std::max(worst, std::fabs(actual[i] - expected[i]) / size(t));
            }
        };

        EXPECT_NEAR(t.getNormal().length(), 1.0f, 1e-6);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "frame " << k);
            const Matrix4& frame = *t.getFrame(k);
            const Vector3 start = *t.getVertex(kEdge[k][0]);
            const Vector3 end = *t.getVertex(kEdge[k][1]);
            const Vector3 remaining = *t.getVertex(kEdge[k][2]);
            const float length = (end - start).length();

            // The edge end is (L, 0, 0) with exact zeros, where the frame takes the end.
            const Vector3 edgeEnd = t.getEdgeEnd(k);
            EXPECT_EQ(edgeEnd.y, 0.0f);
            EXPECT_EQ(edgeEnd.z, 0.0f);
            check(edgeEnd, Vector3(length, 0, 0));
            check(start.transformPoint(frame), Vector3(0, 0, 0));
            check(end.transformPoint(frame), edgeEnd);

            // The remaining vertex lands in the xz plane at z > 0.
            const Vector3 third = remaining.transformPoint(frame);
            check(Vector3(0, third.y, 0), Vector3(0, 0, 0));
            EXPECT_GT(third.z, 0.0f);

            // The normal turns to +y in frame 0 and to -y in frames 1 and 2.
            const Vector3 up(0, k == 0 ? 1.0f : -1.0f, 0);
            check(rotateDirection(t.getNormal(), frame) * static_cast<float>(size(t)),
                  up * static_cast<float>(size(t)));
        }

        // The standard copy is the triangle in frame 0, with its exact zeros.
        const Triangle* copy = t.getStandardCopy();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(*copy->getVertex(0), Vector3(0, 0, 0));
        EXPECT_EQ(copy->getVertex(1)->y, 0.0f);
        EXPECT_GT(copy->getVertex(1)->z, 0.0f);
        EXPECT_EQ(*copy->getVertex(2), t.getEdgeEnd(0));
        for (int i = 0; i < 3; ++i) {
            check(t.getVertex(i)->transformPoint(*t.getFrame(0)), *copy->getVertex(i));
        }
    }
    std::cout << "largest frame deviation relative to the triangle's size: " << worst << std::endl;
}

TEST(TriangleFrames, ConstructionLeavesTheCallersVerticesAndMatrixAlone) {
    Vector3 v0(10, -3, 7), v1(12.5f, 4, -1), v2(-6, 2, 9.25f);
    RecordingStack stack;
    stack.translate(1, 2, 3);
    stack.rotate(30, 0, 0, 1);
    const Matrix4 before = stack.current();

    const Triangle t(&v0, &v1, &v2, false, stack);

    EXPECT_EQ(stack.current(), before);
    EXPECT_EQ(stack.depth, 0);
    EXPECT_EQ(stack.pushes, 3);
    EXPECT_EQ(v0, Vector3(10, -3, 7));
    EXPECT_EQ(v1, Vector3(12.5f, 4, -1));
    EXPECT_EQ(v2, Vector3(-6, 2, 9.25f));
    EXPECT_EQ(t.getVertex(0), &v0);
    EXPECT_EQ(t.getVertex(1), &v1);
    EXPECT_EQ(t.getVertex(2), &v2);

    // The caller's matrix does not leak into the frames.
    const Triangle fresh(&v0, &v1, &v2, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(*t.getFrame(k), *fresh.getFrame(k));
    }
}

TEST(TriangleFrames, FramelessTriangleHasANormalButNoFrames) {
    VertexStore store;
    RecordingStack stack;
    const Triangle t(store.add({0, 0, 0}), store.add({0, 0, 1}), store.add({1, 0, 0}), true, stack);
    EXPECT_EQ(t.getNormal(), Vector3(0, 1, 0));
    EXPECT_EQ(t.getStandardCopy(), nullptr);
    EXPECT_FALSE(t.isDegenerate());
    EXPECT_EQ(stack.pushes, 0);
    EXPECT_TRUE(stack.rotations.empty());

    // With V1 and V2 exchanged the normal turns over.
    const Triangle swapped = store.build({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
    EXPECT_EQ(swapped.getNormal(), Vector3(0, -1, 0));
}

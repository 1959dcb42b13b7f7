// Builds the same triangles on our software matrix stack and on the graphics library's
// own model-view stack, and checks that the frames, edge ends and standard copies agree.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "math/SoftwareMatrixStack.h"
#include "support/GlContext.h"
#include "support/GlMatrixStack.h"

namespace {

// Largest difference allowed between a value computed on our stack and the same value
// computed on the graphics library's, relative to max(1, |value|) (rotation elements are
// at most 1; positions here reach about 100).
// Measured on Mesa 22.3 (llvmpipe under Xvfb) over the table below: 0, every value
// bit-equal, since our stack evaluates glRotatef as Mesa does. A library that takes the
// sine and cosine in double before rounding them (the older Mesa) differs by up to
// 1.9e-5 here (7.9e-5 absolute): a last-bit change in a rotation element grows through
// the arc cosine of the second rotation in thin triangles. The bound admits such a
// library; a wrong product order or a wrong angle gives differences of order 1.
constexpr double kAgreement = 5e-5;

// Largest difference allowed between an element of one rotation matrix on our stack and on
// the graphics library's (elements are at most 1, so absolute). Each element is a product
// of the axis, the sine or the cosine and 1 - cosine, rounded a few times: a library that
// takes the sine and cosine in double differs by a few units of 2^-24 (6e-8). 1e-6 leaves
// room for sixteen such units; a wrong angle, axis or element order differs by order 1.
constexpr double kSingleRotationAgreement = 1e-6;

struct Corners {
    Vector3 v0, v1, v2;
};

// The largest differences seen over all compared values, absolute and relative to
// max(1, |value|).
struct Agreement {
    double maxAbsolute = 0.0;
    double maxRelative = 0.0;
    int bitDifferences = 0;
    int values = 0;

    void add(float ours, float library) {
        ++values;
        if (ours != library) {
            ++bitDifferences;
        }
        const double difference = std::fabs(static_cast<double>(ours) - library);
        const double relative = difference / std::max(1.0, std::fabs(static_cast<double>(library)));
        maxAbsolute = std::max(maxAbsolute, difference);
        maxRelative = std::max(maxRelative, relative);
        EXPECT_LE(relative, kAgreement) << "ours " << ours << ", library " << library;
    }

    void add(const Vector3& ours, const Vector3& library) {
        for (int i = 0; i < 3; ++i) {
            add(ours[i], library[i]);
        }
    }
};

// The triangles that show the frames' special paths, then random ones from a fixed seed.
std::vector<Corners> triangleTable() {
    std::vector<Corners> table = {
        // The 3-4-5 triangle: turns of just over 90 and just over 180 degrees.
        {{0, 0, 0}, {3, 0, 0}, {0, 0, 4}},
        // Edge 0 already on +x: the identity frame.
        {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}},
        // Edge 0 along -x: the exact half turn.
        {{0, 0, 0}, {-1, 0, 1}, {-2, 0, 0}},
        // The remaining vertex below and above y = 0 after the first rotation.
        {{0, 0, 0}, {0.5f, -1, 0.3f}, {1, 0, 0}},
        {{0, 0, 0}, {0.5f, 1, 0.3f}, {1, 0, 0}},
        // Edges that start away from the origin, and an edge parallel to x only up to
        // rounding.
        {{10, -3, 7}, {12.5f, 4, -1}, {-6, 2, 9.25f}},
        {{1, 2, 3}, {1.5f, 2, 4}, {3, 2.0000002f, 3}},
        // Level ground at the grid spacing 44/49: edges exactly along +-x and z whose
        // directions normalise to 0.99999994, the axis path.
        {{8.53061199f, 6.25662947f, -21.1200008f}, {8.53061199f, 8, -22}, {7.63265324f, 8, -22}},
        {{0, 0, 0}, {0, 0, 0.897958755f}, {0.897958755f, 0, 0}},
        {{3, 2, 1}, {3, 2, 1 - 0.897958755f}, {3 - 0.897958755f, 2, 1}},
        // Slivers that the arc cosines leave on the edge's line: the arc tangent path.
        {{0, 0, 0}, {10000, 0, 2}, {2, 0, 0}},
        {{0, 0, 0}, {0.5f, 0.5f, 0.5f + 1e-7f}, {1, 1, 1}},
        {{0, 0, 0}, {0.5f, 0, 1e-6f}, {1, 0, 0}},
        // Degenerate: coincident and collinear vertices.
        {{1, 1, 1}, {1, 1, 1}, {2, 3, 4}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    };
    std::mt19937 engine(20261220u);
    auto coordinate = [&engine]() {
        // Multiples of 1/1000 in [-50, 50], from the fully specified engine only.
        return static_cast<float>(static_cast<int>(engine() % 100001u) - 50000) / 1000.0f;
    };
    for (int i = 0; i < 400; ++i) {
        Corners c;
        for (Vector3* v : {&c.v0, &c.v1, &c.v2}) {
            *v = Vector3(coordinate(), coordinate(), coordinate());
        }
        table.push_back(c);
    }
    return table;
}

Matrix4 glModelView() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

}  // namespace

TEST(TriangleFramesGl, OurFramesAgreeWithTheGraphicsLibrary) {
    ensureGlContext();
    GlMatrixStack library;
    Agreement agreement;
    for (const Corners& c : triangleTable()) {
        Vector3 v0 = c.v0, v1 = c.v1, v2 = c.v2;
        const Triangle ours(&v0, &v1, &v2, false);
        const Triangle theirs(&v0, &v1, &v2, false, library);
        SCOPED_TRACE(::testing::Message() << "triangle " << ours);

        ASSERT_EQ(ours.isDegenerate(), theirs.isDegenerate());
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 16; ++i) {
                agreement.add((*ours.getFrame(k))[i], (*theirs.getFrame(k))[i]);
            }
            agreement.add(ours.getEdgeEnd(k), theirs.getEdgeEnd(k));
            agreement.add(*ours.getStandardCopy()->getVertex(k),
                          *theirs.getStandardCopy()->getVertex(k));
        }
    }
    std::cout << "frames, edge ends and standard copies: " << agreement.values << " values, "
              << agreement.bitDifferences << " not bit-equal, max absolute difference "
              << agreement.maxAbsolute << ", max difference relative to max(1, |value|) "
              << agreement.maxRelative << std::endl;
}

TEST(TriangleFramesGl, SingleRotationsAgreeWithGlRotatef) {
    ensureGlContext();
    struct Rotation {
        float angle, x, y, z;
    };
    const Rotation rotations[] = {
        {90.000046f, 0, 1, 0}, {180.0f, 0, 1, 0},           {180.00008f, -1, 0, 0},
        {33.3f, 1, 2, 3},      {-71.0f, 0.2f, -0.7f, 0.1f}, {1e-3f, 0, 3e-7f, -1},
        {359.0f, 5, 5, 5},
    };
    Agreement agreement;
    for (const Rotation& r : rotations) {
        glLoadIdentity();
        glRotatef(r.angle, r.x, r.y, r.z);
        const Matrix4 library = glModelView();
        const Matrix4 ours = SoftwareMatrixStack::rotation(r.angle, r.x, r.y, r.z);
        for (int i = 0; i < 16; ++i) {
            agreement.add(ours[i], library[i]);
        }
    }
    glLoadIdentity();
    std::cout << "single rotations: " << agreement.bitDifferences << " of " << agreement.values
              << " elements not bit-equal, max absolute difference " << agreement.maxAbsolute
              << std::endl;
    EXPECT_EQ(agreement.values, 16 * static_cast<int>(std::size(rotations)));
    EXPECT_LE(agreement.maxAbsolute, kSingleRotationAgreement);
}

TEST(TriangleFramesGl, ConstructionLeavesTheModelViewMatrixAsItWas) {
    ensureGlContext();
    glLoadIdentity();
    glTranslatef(1.0f, -2.0f, 3.0f);
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    const Matrix4 before = glModelView();

    GlMatrixStack library;
    Vector3 v0(10, -3, 7), v1(12.5f, 4, -1), v2(-6, 2, 9.25f);
    const Triangle t(&v0, &v1, &v2, false, library);

    EXPECT_EQ(glModelView(), before);
    EXPECT_FALSE(t.isDegenerate());
    glLoadIdentity();
}

/*
 * Checks that a product applies its right factor first, that the identity is neutral on either
 * side, and that finiteness and equality depend on the float values of the elements. Small helpers
 * overwrite elements of an identity matrix, and Vector3::transformPoint makes the effect of a
 * product visible on a point.
 */
#include "math/Matrix4.h"

#include <gtest/gtest.h>

#include <limits>

#include "math/Vector3.h"

namespace {

Matrix4 translation(float x, float y, float z) {
    Matrix4 m = Matrix4::identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A quarter turn about z: (1, 0, 0) goes to (0, 1, 0).
Matrix4 quarterTurnAboutZ() {
    Matrix4 m = Matrix4::identity();
    m[0] = 0.0f;
    m[1] = 1.0f;
    m[4] = -1.0f;
    m[5] = 0.0f;
    return m;
}

}  // namespace

TEST(Matrix4, ProductAppliesTheRightFactorFirst) {
    // (T * R) p = T(R(p)): the point is turned, then moved.
    const Matrix4 product = translation(1, 0, 0) * quarterTurnAboutZ();
    EXPECT_EQ(Vector3(1, 0, 0).transformPoint(product), Vector3(1, 1, 0));
    const Matrix4 reversed = quarterTurnAboutZ() * translation(1, 0, 0);
    EXPECT_EQ(Vector3(1, 0, 0).transformPoint(reversed), Vector3(0, 2, 0));
}

TEST(Matrix4, IdentityIsNeutral) {
    const Matrix4 m = translation(3, -4, 5) * quarterTurnAboutZ();
    EXPECT_EQ(Matrix4::identity() * m, m);
    EXPECT_EQ(m * Matrix4::identity(), m);
}

TEST(Matrix4, FiniteAndEquality) {
    Matrix4 m = Matrix4::identity();
    EXPECT_TRUE(m.isFinite());
    // Element 7 lies in the fourth row, which transformPoint ignores, yet isFinite has to notice
    // it.
    m[7] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(m.isFinite());
    m[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m.isFinite());
    // Not-a-number never equals itself, so a comparison by address or by bytes would fail here.
    EXPECT_FALSE(m == m);
    EXPECT_TRUE(Matrix4::identity() == Matrix4::identity());
}

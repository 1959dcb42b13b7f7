/*
 * Tests a matrix type that drops the fourth row of a Matrix4 and puts (0, 0, 0, 1) back in
 * whole(). A matrix passes isAffine(), then of(), then whole(), and must return with the same
 * bits. That is why isAffine() has to refuse any other fourth row, even one that compares equal.
 */
#include "math/AffineMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Tells -0 from +0, which == on floats does not.
std::uint32_t bitsOf(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Every element distinct, the fourth row (0, 0, 0, 1).
Matrix4 numbered() {
    Matrix4 m = Matrix4::identity();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            // Column-major: row r of column c is element 4c + r. The values run from -1.5 to 30.5,
            // all exact in a float.
            m[4 * c + r] = -1.5f + static_cast<float>(10 * c + r);
        }
    }
    return m;
}

}  // namespace

TEST(AffineMatrix, KeepsTheTopThreeRowsAndGivesTheWholeMatrixBackBitForBit) {
    Matrix4 m = numbered();
    m[13] = -0.0f;
    m[2] = 1e-45f;
    ASSERT_TRUE(AffineMatrix::isAffine(m));
    const AffineMatrix kept = AffineMatrix::of(m);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(bitsOf(kept(r, c)), bitsOf(m[4 * c + r])) << "row " << r << " column " << c;
        }
    }
    const Matrix4 whole = kept.whole();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(bitsOf(whole[i]), bitsOf(m[i])) << "element " << i;
    }
    EXPECT_EQ(AffineMatrix::identity().whole(), Matrix4::identity());
}

TEST(AffineMatrix, OnlyAFourthRowOfExactlyZeroZeroZeroOneIsAffine) {
    struct Case {
        const char* what;
        int element;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Elements 3, 7, 11 and 15 form the fourth row. -0 is refused although it equals 0, since
    // whole() would bring it back as +0.
    const Case cases[] = {
        {"minus zero in column 0", 3, -0.0f}, {"minus zero in column 2", 11, -0.0f},
        {"a hair in column 1", 7, 1e-45f},    {"one not quite one", 15, 0.99999994f},
        {"not a number as the one", 15, nan}, {"minus one", 15, -1.0f},
    };
    for (const Case& c : cases) {
        Matrix4 m = numbered();
        m[c.element] = c.value;
        EXPECT_FALSE(AffineMatrix::isAffine(m)) << c.what;
    }
    EXPECT_TRUE(AffineMatrix::isAffine(numbered()));
}

TEST(AffineMatrix, FiniteAndEquality) {
    AffineMatrix m = AffineMatrix::of(numbered());
    EXPECT_TRUE(m.isFinite());
    EXPECT_TRUE(m == AffineMatrix::of(numbered()));
    m.a[10] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(m.isFinite());
    EXPECT_FALSE(m == AffineMatrix::of(numbered()));
}

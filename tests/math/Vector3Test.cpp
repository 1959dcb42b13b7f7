/*
 * Pins down the arithmetic of Vector3 to the last bit: signs of zero, not-a-number, the order of
 * rounding in division and normalize, and the order of summation in transformPoint. Expected
 * values are mostly exact floats, compared with == or, where the sign of a zero matters, with
 * expectBitEqual. Table-driven tests name the current case through SCOPED_TRACE, so a failure
 * tells which row it came from.
 */
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "math/Matrix4.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Exact component comparison that also tells -0 from +0.
void expectBitEqual(const Vector3& actual, const Vector3& expected) {
    for (int i = 0; i < 3; ++i) {
        // Since -0 == +0, this comparison alone would miss a wrong zero sign, hence the signbit
        // check after it. Not-a-number fails here even against itself, so this helper suits
        // numeric results only.
        EXPECT_EQ(actual[i], expected[i]) << "component " << i << " of " << actual;
        EXPECT_EQ(std::signbit(actual[i]), std::signbit(expected[i]))
            << "sign of component " << i << " of " << actual;
    }
}

}  // namespace

TEST(Vector3, NegationTurnsZeroIntoNegativeZero) {
    // Negation has to flip the sign bit: computing 0 - z instead would give +0 for the last
    // component.
    const Vector3 v = -Vector3(1.0f, -2.0f, 0.0f);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_TRUE(std::signbit(v.z));
}

TEST(Vector3, EqualityIsExactPerComponent) {
    struct Case {
        const char* what;
        Vector3 a, b;
        bool equal;
    };
    // The neighbouring float is the smallest possible difference, so a comparison with a tolerance
    // would fail this row.
    const float nextAboveThree = std::nextafter(3.0f, 4.0f);
    const Case cases[] = {
        {"same values", {1, 2, 3}, {1, 2, 3}, true},
        {"next float above 3 in z", {1, 2, 3}, {1, 2, nextAboveThree}, false},
        {"+0 against -0", {0, 0, 0}, {-0.0f, 0, -0.0f}, true},
        {"x differs, rest equal", {1, 2, 3}, {-1, 2, 3}, false},
        {"not-a-number against itself", {kNaN, 0, 0}, {kNaN, 0, 0}, false},
        {"not-a-number in z only", {1, 2, kNaN}, {1, 2, kNaN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        // != must be the exact complement of ==, also for not-a-number, where == is false and !=
        // true.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Vector3, SelfAssignmentKeepsTheValue) {
    Vector3 v(1.5f, -2.0f, 3.25f);
    Vector3& alias = v;
    v = alias;
    expectBitEqual(v, Vector3(1.5f, -2.0f, 3.25f));
}

// The chains reach v only if each operator returns a reference; with a returned copy the second
// step would be lost. The first goes (1, 2, 3) to (1.5, 1, 5) to (0.5, 0, 4); the second scales
// that to (-1, -0, -8) and then overwrites x with 9.
TEST(Vector3, CompoundOperationsWorkInPlaceAndReturnTheTarget) {
    Vector3 v(1, 2, 3);
    (v += Vector3(0.5f, -1, 2)) -= Vector3(1, 1, 1);
    expectBitEqual(v, Vector3(0.5f, 0, 4));
    (v *= -2.0f)[0] = 9.0f;
    expectBitEqual(v, Vector3(9, -0.0f, -8));
    v[1] = 7.0f;
    v[2] = 6.0f;
    expectBitEqual(v, Vector3(9, 7, 6));
}

TEST(Vector3, CrossProductIsRightHanded) {
    struct Case {
        Vector3 a, b, product;
    };
    // Swapping the operands flips the sign, as the first two rows show. The last row uses all six
    // products: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) is (-3, 6, -3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(c.a.cross(c.b), c.product);
    }
}

TEST(Vector3, DotLengthAndNormalize) {
    EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, -5, 6)), 12.0f);
    EXPECT_EQ(Vector3(3, 4, 0).length(), 5.0f);

    // normalize multiplies by the reciprocal of the length.
    Vector3 v(3, 4, 0);
    Vector3& result = v.normalize();
    EXPECT_EQ(&result, &v);
    const float r = 1.0f / 5.0f;
    // The expected value repeats the same two roundings, 1/5 and then the product, because 3 / 5
    // divided directly may differ in the last bit.
    expectBitEqual(v, Vector3(3 * r, 4 * r, 0));
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_NEAR(v.y, 0.8f, 1e-7f);
}

TEST(Vector3, ZeroVectorNormalizesToNotANumber) {
    // Plain float arithmetic: callers that can meet a zero vector guard it themselves.
    Vector3 zero;
    // The length is 0, its reciprocal is infinite, and 0 times infinity is not-a-number.
    zero.normalize();
    EXPECT_FALSE(zero.isFinite());
    EXPECT_TRUE(std::isnan(zero.x));
}

TEST(Vector3, ScalarProductInBothOrders) {
    const float s = -1.5f;
    // 0 * -1.5 is -0, which is why the expected y carries a sign.
    expectBitEqual(Vector3(2, 0, -4) * s, Vector3(-3, -0.0f, 6));
    expectBitEqual(s * Vector3(2, 0, -4), Vector3(-3, -0.0f, 6));
}

TEST(Vector3, DivisionMultipliesByTheReciprocal) {
    EXPECT_EQ(Vector3(2, 4, 6) / 2.0f, Vector3(1, 2, 3));
    // 5 * (1 / 3) rounds to a different float than 5 / 3 does.
    const float three = 3.0f;
    const Vector3 quotient = Vector3(5, 5, 5) / three;
    const float viaReciprocal = 5.0f * (1.0f / three);
    // Makes sure the chosen numbers really tell the two ways of dividing apart; if they rounded
    // alike, the next check would prove nothing.
    ASSERT_NE(viaReciprocal, 5.0f / three);
    EXPECT_EQ(quotient, Vector3(viaReciprocal, viaReciprocal, viaReciprocal));
}

TEST(Vector3, AdditionAndSubtractionMakeNewVectors) {
    const Vector3 a(1, 2, 3);
    const Vector3 b(0.5f, -2, 10);
    EXPECT_EQ(a + b, Vector3(1.5f, 0, 13));
    EXPECT_EQ(a - b, Vector3(0.5f, 4, -7));
    // The operands must come through unchanged, unlike with += and -=.
    EXPECT_EQ(a, Vector3(1, 2, 3));
}

TEST(Vector3, TransformPointIsAffine) {
    struct Case {
        const char* what;
        Matrix4 m;
        Vector3 p, expected;
    };
    Matrix4 translation = Matrix4::identity();
    translation[12] = 5.0f;
    translation[13] = -1.0f;
    translation[14] = 2.0f;
    // For the point (1, 1, 1) this row would give w = 7 - 3 + 100 + 0 = 104, so dividing by w
    // would visibly shrink the result. The expected point is that of the plain translation.
    Matrix4 garbageFourthRow = translation;
    garbageFourthRow[3] = 7.0f;
    garbageFourthRow[7] = -3.0f;
    garbageFourthRow[11] = 100.0f;
    garbageFourthRow[15] = 0.0f;
    // Column-major: m[4c + r] is row r, column c; this one swaps x and y, then translates.
    Matrix4 swapXY{};
    swapXY[1] = 1.0f;
    swapXY[4] = 1.0f;
    swapXY[10] = 1.0f;
    swapXY[12] = 10.0f;
    swapXY[15] = 1.0f;
    // The three products are summed first and the translation added last:
    // (1e8 + -1e8) + 1 + 0.5 is 1.5, where 1e8 + (-1e8 + 1) would be 0.5.
    Matrix4 summationOrder{};
    // Floats near 1e8 are 8 apart, so a 1 added to -1e8 before the large terms cancel disappears.
    summationOrder[0] = 1e8f;
    summationOrder[4] = -1e8f;
    summationOrder[8] = 1.0f;
    summationOrder[12] = 0.5f;
    const Case cases[] = {
        {"translation", translation, {1, 1, 1}, {6, 0, 3}},
        {"fourth row ignored, no division by w", garbageFourthRow, {1, 1, 1}, {6, 0, 3}},
        {"column-major layout", swapXY, {1, 2, 3}, {12, 1, 3}},
        {"summation order", summationOrder, {1, 1, 1}, {1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.p.transformPoint(c.m), c.expected);
    }
}

TEST(Vector3, PrintsItsComponents) {
    std::ostringstream out;
    // The stream's default format drops trailing zeros, so -2 and 0 print without a decimal point.
    out << Vector3(1.5f, -2, 0);
    EXPECT_EQ(out.str(), "1.5, -2, 0");
}

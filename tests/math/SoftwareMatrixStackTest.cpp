/*
 * Compares the software rotation matrices with a separate double-precision calculation, then
 * checks how translate, rotate, loadIdentity, push and pop act on the current matrix. The rotation
 * tests call the static rotation function directly, while the others drive a stack and read
 * current(). Results that involve a rounded rotation are compared within a tolerance;
 * translations, restored matrices and coordinate-axis entries must match exactly.
 */
#include "math/SoftwareMatrixStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/Vector3.h"

namespace {

// Rounding of a float rotation matrix element against the exact rotation: a few ulps of 1.
constexpr double kRotationTolerance = 1e-6;

// The rotation of p by angleDegrees about the unit axis, by Rodrigues' formula in double.
Vector3 exactRotation(const Vector3& p, double angleDegrees, double ax, double ay, double az) {
    // The axis must not be zero here, because its length is the divisor below. The zero axis has
    // its own test, which does not use this function.
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= length;
    ay /= length;
    az /= length;
    const double t = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double px = p.x, py = p.y, pz = p.z;
    const double d = ax * px + ay * py + az * pz;
    const double cx = ay * pz - az * py, cy = az * px - ax * pz, cz = ax * py - ay * px;
    // The sum is p cos t + (a x p) sin t + a (a . p)(1 - cos t), narrowed to float only at the
    // end, so the reference adds hardly any rounding of its own. For 90 degrees about z, (1, 0, 0)
    // leaves only the cross product, (0, 1, 0).
    return Vector3(static_cast<float>(px * c + cx * s + ax * d * (1 - c)),
                   static_cast<float>(py * c + cy * s + ay * d * (1 - c)),
                   static_cast<float>(pz * c + cz * s + az * d * (1 - c)));
}

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i << " of " << actual;
    }
}

}  // namespace

TEST(SoftwareMatrixStack, RotationFollowsTheRightHandRule) {
    struct Case {
        float angle, x, y, z;
        Vector3 point;
    };
    // Opposite axes with the same angle must turn the point opposite ways: (1, 0, 0) goes to (0,
    // 1, 0) about +z and to (0, -1, 0) about -z. The later rows add axes that are not of unit
    // length, a negative angle, nearly a full turn and no turn.
    const Case cases[] = {
        {90, 0, 0, 1, {1, 0, 0}},
        {90, 0, 0, -1, {1, 0, 0}},
        {90, 0, 1, 0, {0, 0, 1}},
        {90, 0, -1, 0, {0, 0, 1}},
        {90, 1, 0, 0, {0, 1, 0}},
        {90, -1, 0, 0, {0, 1, 0}},
        {180, 0, 1, 0, {-2, 0, 0}},
        {33.3f, 1, 2, 3, {1, -1, 2}},
        {-71, 0.2f, -0.7f, 0.1f, {4, 5, 6}},
        {359, 5, 5, 5, {1, 0, 0}},
        {0, 1, 1, 0, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.angle << " degrees about (" << c.x << ", " << c.y << ", " << c.z << ")");
        const Matrix4 r = SoftwareMatrixStack::rotation(c.angle, c.x, c.y, c.z);
        // An error in a matrix element is multiplied by the point's coordinates, so the tolerance
        // grows with the point's length: (-2, 0, 0) is allowed 2e-6.
        const double scale = c.point.length();
        expectNear(c.point.transformPoint(r), exactRotation(c.point, c.angle, c.x, c.y, c.z),
                   kRotationTolerance * scale);
    }
}

// Exact equality is possible because the second pair differs by a factor of two, which passes
// through squaring, the square root and division without changing how they round.
TEST(SoftwareMatrixStack, AxisIsNormalised) {
    EXPECT_EQ(SoftwareMatrixStack::rotation(30, 0, 0, 5),
              SoftwareMatrixStack::rotation(30, 0, 0, 1));
    EXPECT_EQ(SoftwareMatrixStack::rotation(30, 2, 4, 6),
              SoftwareMatrixStack::rotation(30, 1, 2, 3));
}

TEST(SoftwareMatrixStack, RotationAboutACoordinateAxisKeepsThatAxisExact) {
    // About x the x row and column stay exactly (1, 0, 0), whatever the angle.
    const Matrix4 r = SoftwareMatrixStack::rotation(123.4f, -1, 0, 0);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 0.0f);
    EXPECT_EQ(r[4], 0.0f);
    EXPECT_EQ(r[8], 0.0f);
    EXPECT_EQ(Vector3(7, 0, 0).transformPoint(r), Vector3(7, 0, 0));
}

TEST(SoftwareMatrixStack, ZeroAxisLeavesTheMatrixUnchanged) {
    SoftwareMatrixStack stack;
    stack.translate(1, 2, 3);
    const Matrix4 before = stack.current();
    // A zero axis has no direction, and dividing by its length would fill the matrix with
    // not-a-number.
    stack.rotate(45, 0, 0, 0);
    EXPECT_EQ(stack.current(), before);
}

TEST(SoftwareMatrixStack, OperationsMultiplyOntoTheRight) {
    // translate then rotate: a point is turned first, then moved.
    SoftwareMatrixStack stack;
    stack.translate(1, 0, 0);
    stack.rotate(90, 0, 0, 1);
    expectNear(Vector3(1, 0, 0).transformPoint(stack.current()), Vector3(1, 1, 0),
               kRotationTolerance);

    // Without this reset the second pair would multiply onto the first one's result.
    stack.loadIdentity();
    stack.rotate(90, 0, 0, 1);
    stack.translate(1, 0, 0);
    expectNear(Vector3(1, 0, 0).transformPoint(stack.current()), Vector3(0, 2, 0),
               kRotationTolerance);
}

TEST(SoftwareMatrixStack, PopRestoresWhatPushSaved) {
    SoftwareMatrixStack stack;
    EXPECT_EQ(stack.current(), Matrix4::identity());
    stack.translate(1, 2, 3);
    const Matrix4 outer = stack.current();
    stack.push();
    stack.rotate(10, 0, 1, 0);
    stack.push();
    // This replaces only the current matrix. The first pop brings back the rotated matrix and the
    // second the outer one, so the saved copies must come back in reverse order.
    stack.loadIdentity();
    stack.pop();
    stack.pop();
    EXPECT_EQ(stack.current(), outer);
    // A pop with nothing saved changes nothing.
    stack.pop();
    EXPECT_EQ(stack.current(), outer);
}

TEST(SoftwareMatrixStack, TranslationMovesByTheGivenOffset) {
    SoftwareMatrixStack stack;
    stack.translate(-1.5f, 2, 0.25f);
    stack.translate(1, 1, 1);
    // These offsets and their sums are exact in binary, so no tolerance is needed: -1.5 + 1 is
    // -0.5.
    EXPECT_EQ(Vector3(0, 0, 0).transformPoint(stack.current()), Vector3(-0.5f, 3, 1.25f));
}

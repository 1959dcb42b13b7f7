#include "math/SoftwareMatrixStack.h"

#include <cmath>
#include <numbers>

void SoftwareMatrixStack::push() {
    saved.push_back(matrix);
}

void SoftwareMatrixStack::pop() {
    if (saved.empty()) {
        return;
    }
    matrix = saved.back();
    saved.pop_back();
}

void SoftwareMatrixStack::loadIdentity() {
    matrix = Matrix4::identity();
}

void SoftwareMatrixStack::rotate(float angleDegrees, float x, float y, float z) {
    matrix = matrix * rotation(angleDegrees, x, y, z);
}

void SoftwareMatrixStack::translate(float x, float y, float z) {
    matrix = matrix * translation(x, y, z);
}

Matrix4 SoftwareMatrixStack::current() const {
    return matrix;
}

Matrix4 SoftwareMatrixStack::rotation(float angleDegrees, float x, float y, float z) {
    Matrix4 r = Matrix4::identity();

    // Sine and cosine of the angle: radians from pi / 180 in double, rounded to float, and
    // the float sine and cosine of that (as Mesa computes them).
    const float radians =
        static_cast<float>(static_cast<double>(angleDegrees) * std::numbers::pi / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);

    // About a coordinate axis the formula below reduces exactly to c, +-s, 1 and 0; take
    // those exact values rather than rounding (1 - c) + c, whatever the axis's length.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        const float sz = z < 0.0f ? -s : s;
        r[0] = c;
        r[1] = sz;
        r[4] = -sz;
        r[5] = c;
        return r;
    }
    if (x == 0.0f && y != 0.0f && z == 0.0f) {
        const float sy = y < 0.0f ? -s : s;
        r[0] = c;
        r[2] = -sy;
        r[8] = sy;
        r[10] = c;
        return r;
    }
    if (x != 0.0f && y == 0.0f && z == 0.0f) {
        const float sx = x < 0.0f ? -s : s;
        r[5] = c;
        r[6] = sx;
        r[9] = -sx;
        r[10] = c;
        return r;
    }

    // Normalise the axis; a zero axis defines no rotation.
    const float magnitude = std::sqrt(x * x + y * y + z * z);
    if (magnitude == 0.0f) {
        return r;
    }
    x = x / magnitude;
    y = y / magnitude;
    z = z / magnitude;

    // The OpenGL rotation matrix, element m[4 * column + row].
    const float oneMinusC = 1.0f - c;
    r[0] = x * x * oneMinusC + c;
    r[1] = y * x * oneMinusC + z * s;
    r[2] = x * z * oneMinusC - y * s;
    r[4] = x * y * oneMinusC - z * s;
    r[5] = y * y * oneMinusC + c;
    r[6] = y * z * oneMinusC + x * s;
    r[8] = x * z * oneMinusC + y * s;
    r[9] = y * z * oneMinusC - x * s;
    r[10] = z * z * oneMinusC + c;
    return r;
}

Matrix4 SoftwareMatrixStack::translation(float x, float y, float z) {
    Matrix4 t = Matrix4::identity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    return t;
}

/*
 * Float arithmetic on points and directions. Division and negation go through the scalar product,
 * and normalize through length, so a change to either shows in those too.
 */
#include "math/Vector3.h"

#include <cmath>
#include <ostream>

#include "math/Matrix4.h"

Vector3& Vector3::operator+=(const Vector3& other) {
    x = x + other.x;
    y = y + other.y;
    z = z + other.z;
    return *this;
}

Vector3& Vector3::operator-=(const Vector3& other) {
    x = x - other.x;
    y = y - other.y;
    z = z - other.z;
    return *this;
}

Vector3& Vector3::operator*=(float s) {
    x = s * x;
    y = s * y;
    z = s * z;
    return *this;
}

float Vector3::dot(const Vector3& other) const {
    return x * other.x + y * other.y + z * other.z;
}

Vector3 Vector3::cross(const Vector3& other) const {
    // (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1); swapping the operands flips the sign.
    return Vector3(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

float Vector3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

Vector3& Vector3::normalize() {
    // Taken before x, y and z change; a zero length makes it infinite, and 0 times infinity is
    // not-a-number.
    const float r = 1.0f / length();
    x = x * r;
    y = y * r;
    z = z * r;
    return *this;
}

Vector3 Vector3::transformPoint(const Matrix4& m) const {
    // A separate result, since each row needs the original x, y and z.
    Vector3 out;
    for (int i = 0; i < 3; ++i) {
        float accumulator = 0.0f;
        accumulator += x * m[i] + y * m[i + 4] + z * m[i + 8];
        // The translation joins after the three products are summed; another grouping could round
        // differently.
        accumulator += m[i + 12];
        out[i] = accumulator;
    }
    return out;
}

Vector3 operator*(const Vector3& v, const float& s) {
    return Vector3(v.x * s, v.y * s, v.z * s);
}

Vector3 operator*(const float& s, const Vector3& v) {
    return v * s;
}

Vector3 operator/(const Vector3& v, const float& s) {
    // The reciprocal and the product each round, so a component can differ slightly from a direct
    // division.
    const float r = 1.0f / s;
    return v * r;
}

Vector3 operator-(const Vector3& v) {
    return v * -1.0f;
}

std::ostream& operator<<(std::ostream& out, const Vector3& v) {
    return out << v.x << ", " << v.y << ", " << v.z;
}

#pragma once

#include <cmath>
#include <iosfwd>

struct Matrix4;

// A point or a direction of three single-precision floats, with value semantics.
// Every operation is plain float arithmetic in the order written: nothing checks its
// arguments, so normalising a zero vector or dividing by zero gives infinities and
// not-a-number as IEEE arithmetic does. Callers that can meet such input guard it.
class Vector3 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    Vector3(const Vector3& other) = default;
    virtual ~Vector3() = default;

    Vector3& operator=(const Vector3& other) {
        if (this != &other) {
            x = other.x;
            y = other.y;
            z = other.z;
        }
        return *this;
    }

    // Exact comparison, component by component: +0 equals -0 and a not-a-number
    // never equals anything. Vertices are matched this way, never with a tolerance.
    bool operator==(const Vector3& other) const {
        return x == other.x && y == other.y && z == other.z;
    }
    bool operator!=(const Vector3& other) const { return !(*this == other); }

    Vector3& operator+=(const Vector3& other);
    Vector3& operator-=(const Vector3& other);
    Vector3& operator*=(float s);

    // Component i: 0 is x, 1 is y, 2 is z. No range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float dot(const Vector3& other) const;
    // Right-handed product of this vector with other, in that order.
    Vector3 cross(const Vector3& other) const;
    float length() const;
    // Multiplies each component by 1 / length(), in place.
    Vector3& normalize();

    // The point (x, y, z, 1) multiplied on the right of the affine matrix m; the fourth
    // row of m is ignored and there is no division by w.
    Vector3 transformPoint(const Matrix4& m) const;

    // True when no component is infinite or not-a-number.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
Vector3 operator*(const Vector3& v, const float& s);
Vector3 operator*(const float& s, const Vector3& v);
// Multiplies by the reciprocal 1 / s, computed once, rather than dividing each component.
Vector3 operator/(const Vector3& v, const float& s);
// Multiplies each component by -1, so that 0 becomes -0.
Vector3 operator-(const Vector3& v);

// Writes "x, y, z" with the stream's current floating-point format and no newline.
std::ostream& operator<<(std::ostream& out, const Vector3& v);

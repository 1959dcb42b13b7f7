#pragma once

#include <iosfwd>

// A 4x4 matrix of floats in column-major order, exactly as OpenGL reads and writes it
// (glGetFloatv(GL_MODELVIEW_MATRIX), glLoadMatrixf): element m[4c + r] is row r,
// column c, and the translation of an affine transform lies in m[12], m[13], m[14].
struct Matrix4 {
    float m[16];

    static Matrix4 identity();

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    // Exact comparison of all sixteen elements.
    bool operator==(const Matrix4& other) const;

    // True when no element is infinite or not-a-number.
    bool isFinite() const;
};

// The product a · b, each element summed in float over k = 0..3 in that order, as
// OpenGL multiplies a new matrix onto the right of the current one.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);

// Writes the four rows, one bracketed row after the other.
std::ostream& operator<<(std::ostream& out, const Matrix4& m);

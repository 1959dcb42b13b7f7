#pragma once

#include <iosfwd>

#include "math/Matrix4.h"

// The top three rows of a 4x4 affine transform, whose fourth row is (0, 0, 0, 1): twelve
// floats where a Matrix4 keeps sixteen, in the same column-major order, element a[3c + r]
// being row r, column c, the translation in a[9], a[10], a[11]. A triangle keeps its three
// frames so; the four constant floats are put back where someone asks for a Matrix4.
struct AffineMatrix {
    float a[12];

    // Row r, column c (c = 3 is the translation).
    float operator()(int r, int c) const { return a[3 * c + r]; }

    // Whether m's fourth row is (0, 0, 0, 1), each element exactly, +0 and not -0: then
    // of(m) keeps all of m, and whole() gives it back bit for bit.
    static bool isAffine(const Matrix4& m);
    // The top three rows of m.
    static AffineMatrix of(const Matrix4& m);
    static AffineMatrix identity() { return of(Matrix4::identity()); }
    // The whole 4x4 matrix, with the fourth row (0, 0, 0, 1).
    Matrix4 whole() const;

    // Exact comparison of all twelve elements.
    bool operator==(const AffineMatrix& other) const;
    // True when no element is infinite or not-a-number.
    bool isFinite() const;
};

// Writes the whole matrix as a Matrix4 is written.
std::ostream& operator<<(std::ostream& out, const AffineMatrix& m);

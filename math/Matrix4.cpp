/*
 * Column-major matrix arithmetic in plain float; the product and the printing both rely on the
 * index 4 * column + row.
 */
#include "math/Matrix4.h"

#include <cmath>
#include <ostream>

Matrix4 Matrix4::identity() {
    Matrix4 result{};
    result[0] = result[5] = result[10] = result[15] = 1.0f;
    return result;
}

bool Matrix4::operator==(const Matrix4& other) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != other.m[i]) {
            return false;
        }
    }
    return true;
}

bool Matrix4::isFinite() const {
    for (float element : m) {
        if (!std::isfinite(element)) {
            return false;
        }
    }
    return true;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 product{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Row of a times column of b: row 0, column 3 sums a[0] * b[12], a[4] * b[13],
                // a[8] * b[14] and a[12] * b[15].
                sum += a[4 * k + row] * b[4 * column + k];
            }
            product[4 * column + row] = sum;
        }
    }
    return product;
}

std::ostream& operator<<(std::ostream& out, const Matrix4& m) {
    for (int row = 0; row < 4; ++row) {
        // Steps of 4 walk along one row, so an affine matrix shows its translation last in the
        // first three brackets.
        out << '[' << m[row] << ' ' << m[4 + row] << ' ' << m[8 + row] << ' ' << m[12 + row] << ']';
    }
    return out;
}

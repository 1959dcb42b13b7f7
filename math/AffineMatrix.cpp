/*
 * Packs a column-major 4x4 matrix into twelve floats and back; of drops the fourth row unchecked,
 * so only a matrix that passes isAffine survives the round trip unchanged.
 */
#include "math/AffineMatrix.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace {

// With == a -0 would pass as +0, and whole would then bring it back as +0.
bool sameBits(float x, float y) {
    return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
}

}  // namespace

bool AffineMatrix::isAffine(const Matrix4& m) {
    return sameBits(m[3], 0.0f) && sameBits(m[7], 0.0f) && sameBits(m[11], 0.0f) &&
           sameBits(m[15], 1.0f);
}

AffineMatrix AffineMatrix::of(const Matrix4& m) {
    AffineMatrix result{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            result.a[3 * c + r] = m[4 * c + r];
        }
    }
    return result;
}

Matrix4 AffineMatrix::whole() const {
    Matrix4 m{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[4 * c + r] = a[3 * c + r];
        }
    }
    m[15] = 1.0f;
    return m;
}

bool AffineMatrix::operator==(const AffineMatrix& other) const {
    for (int i = 0; i < 12; ++i) {
        // Unlike sameBits, -0 equals +0 here, and a not-a-number makes a matrix unequal even to
        // itself.
        if (a[i] != other.a[i]) {
            return false;
        }
    }
    return true;
}

bool AffineMatrix::isFinite() const {
    for (float element : a) {
        if (!std::isfinite(element)) {
            return false;
        }
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const AffineMatrix& m) {
    return out << m.whole();
}

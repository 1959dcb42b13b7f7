#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>

#include "math/Vector3.h"

// Directions of float vectors of any size, for a triangle's normal and its frames.
namespace unitDirections {

// v scaled by a power of two so that its largest component lies in [1, 2): exact, and
// its squared length can then neither overflow nor vanish. v must be finite and not zero.
inline Vector3 scaledIntoRange(const Vector3& v) {
    assert(v.isFinite() && v != Vector3(0.0f, 0.0f, 0.0f));
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const int exponent = std::ilogb(largest);
    return Vector3(std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent),
                   std::ldexp(v.z, -exponent));
}

// The unit vector along v, normalised in plain float arithmetic while its squared length
// is a normal float. A v whose squared length overflows (components beyond about 1.8e19)
// or falls below the normal range (a length below about 1.1e-19), where the plain
// quotient is not a number, zero, infinite or off by the lost digits, is scaled into range
// first. A zero v stays not-a-number: it has no direction.
inline Vector3 unitDirection(const Vector3& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    Vector3 unit = v;
    if (std::isnormal(squared) || v == Vector3(0.0f, 0.0f, 0.0f) || !v.isFinite()) {
        unit.normalize();
        return unit;
    }
    unit = scaledIntoRange(v);
    unit.normalize();
    return unit;
}

}  // namespace unitDirections

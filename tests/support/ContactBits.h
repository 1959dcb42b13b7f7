#pragma once

#include <cstring>

#include "math/Vector3.h"

// Whether two contacts, each a time and a normal, are the same bit for bit.
inline bool sameBits(float ta, Vector3 na, float tb, Vector3 nb) {
    const float a[4] = {ta, na.x, na.y, na.z};
    const float b[4] = {tb, nb.x, nb.y, nb.z};
    return std::memcmp(a, b, sizeof a) == 0;
}

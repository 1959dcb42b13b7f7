/*
 * Reduces a vertex to three integers for hashed lookup: of() rejects NaN and merges the two zeros,
 * so that equality and hash can work on the bits alone.
 */
#include "world/VertexKey.h"

#include <bit>
#include <cmath>

#include "math/Vector3.h"

bool VertexKey::operator==(const VertexKey& other) const {
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
}

std::size_t VertexKey::hash() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t part : bits) {
        h = (h ^ part) * 0xBF58476D1CE4E5B9ull;
        // Multiplying carries a difference only towards higher bits; the shift folds the high bits
        // back into the low ones, which are all that the final cast keeps where size_t has 32
        // bits.
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

bool VertexKey::of(const Vector3& v, VertexKey& key) {
    const float components[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(components[i])) {
            return false;
        }
        // -0 and +0 compare equal, so they must be one key: adding +0 turns -0 into +0.
        const float value = components[i] + 0.0f;
        key.bits[i] = std::bit_cast<std::uint32_t>(value);
    }
    return true;
}

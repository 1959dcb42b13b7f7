#pragma once

#include <cstddef>
#include <cstdint>

class Vector3;

// The exact value of a vertex as a key: the bit patterns of its three components, with -0
// taken as +0, so that two keys are equal exactly when the vertices compare equal with
// Vector3's ==. A vertex with a not-a-number component equals nothing and has no key.
struct VertexKey {
    std::uint32_t bits[3];

    bool operator==(const VertexKey& other) const;
    // Mixes the three bit patterns (64-bit multiplicative hashing).
    std::size_t hash() const;

    // False for a vertex with a not-a-number component; key is then left unspecified.
    static bool of(const Vector3& v, VertexKey& key);
};

struct VertexKeyHash {
    std::size_t operator()(const VertexKey& key) const { return key.hash(); }
};

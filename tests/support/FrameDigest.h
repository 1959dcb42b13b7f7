#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

// A 64-bit FNV-1a digest of the bits of everything a triangle's construction computes:
// the normal, the three frames, the edge ends and the standard copy. Two constructions
// that agree on every bit give the same digest; a change of one bit anywhere changes it.
class FrameDigest {
  public:
    void add(const Triangle& t) {
        add(t.getNormal());
        for (int k = 0; k < 3; ++k) {
            const Matrix4& frame = *t.getFrame(k);
            for (int i = 0; i < 16; ++i) {
                add(frame[i]);
            }
            add(t.getEdgeEnd(k));
        }
        const Triangle* copy = t.getStandardCopy();
        for (int i = 0; copy != nullptr && i < 3; ++i) {
            add(*copy->getVertex(i));
        }
    }

    std::uint64_t value() const { return hash; }

  private:
    void add(const Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            hash ^= (bits >> (8 * i)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// Random triangles with corners uniform in the cube [-scale, scale]^3, the same on every
// platform: a 32-bit Mersenne Twister from the seed, its top 24 bits mapped to [-1, 1).
inline std::vector<Vector3> randomCorners(std::uint32_t seed, float scale, int triangles) {
    std::mt19937 engine(seed);
    auto unit = [&engine] {
        return static_cast<float>(engine() >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    std::vector<Vector3> corners;
    for (int i = 0; i < 3 * triangles; ++i) {
        const float x = unit() * scale;
        const float y = unit() * scale;
        const float z = unit() * scale;
        corners.emplace_back(x, y, z);
    }
    return corners;
}

#include "world/NeighbourIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

bool NeighbourIndex::Key::operator==(const Key& other) const {
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
}

std::size_t NeighbourIndex::KeyHash::operator()(const Key& key) const {
    // Mix the three bit patterns (64-bit multiplicative hashing).
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t part : key.bits) {
        h = (h ^ part) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

bool NeighbourIndex::makeKey(const Vector3& v, Key& key) {
    const float components[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(components[i])) {
            return false;
        }
        // -0 and +0 compare equal, so they must be one key: adding +0 turns -0 into +0.
        const float value = components[i] + 0.0f;
        std::memcpy(&key.bits[i], &value, sizeof value);
    }
    return true;
}

void NeighbourIndex::link(Triangle* t) {
    const auto index = static_cast<std::uint32_t>(added.size());
    Key keys[3];
    bool indexable[3];
    for (int k = 0; k < 3; ++k) {
        indexable[k] = makeKey(*t->getVertex(k), keys[k]);
    }

    // Gather the earlier triangles that have one of t's vertex values, each once, in the
    // order in which they were added.
    candidates.clear();
    for (int k = 0; k < 3; ++k) {
        if (!indexable[k]) {
            continue;
        }
        const auto found = byVertex.find(keys[k]);
        if (found != byVertex.end()) {
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // Link them as the plain scan does: first u gets t, then t gets u.
    for (std::uint32_t candidate : candidates) {
        Triangle* u = added[candidate];
        u->addNeighbour(t);
        t->addNeighbour(u);
    }

    // Index t under each of its values, once even when two of its vertices are equal.
    added.push_back(t);
    for (int k = 0; k < 3; ++k) {
        if (!indexable[k]) {
            continue;
        }
        std::vector<std::uint32_t>& holders = byVertex[keys[k]];
        if (holders.empty() || holders.back() != index) {
            holders.push_back(index);
        }
    }
}

void linkNeighboursByScan(const std::vector<Triangle*>& list, Triangle* t) {
    for (Triangle* u : list) {
        if (*u == *t) {
            return;
        }
        if (u->hasVertex(*t->getVertex(0)) || u->hasVertex(*t->getVertex(1)) ||
            u->hasVertex(*t->getVertex(2))) {
            u->addNeighbour(t);
            t->addNeighbour(u);
        }
    }
}

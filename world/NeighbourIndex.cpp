#include "world/NeighbourIndex.h"

#include <algorithm>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

void NeighbourIndex::link(Triangle* t) {
    const auto index = static_cast<std::uint32_t>(added.size());
    VertexKey keys[3];
    bool indexable[3];
    for (int k = 0; k < 3; ++k) {
        indexable[k] = VertexKey::of(*t->getVertex(k), keys[k]);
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

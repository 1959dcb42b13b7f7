#pragma once

#include <algorithm>

// How far from the segment's box a listed triangle's vertex test, and the edge test of a
// bounded one, can report a contact: from the vertex, and from the box of the edge's two
// ends. A test whose vertex or edge lies farther out reports none, so that the search need
// not run it (docs/collision-search.md, I7). The collision grid fills it in; the
// per-triangle tests only read it.
struct FeatureReach {
    // Whether the segment is short (docs/collision-search.md, I7): only then are these worth
    // asking, and the candidates' bounds are all 0.
    bool shortSegment;
    // The vertex tests' reach; the segment's box grown by it, and by the edge tests'.
    double vertex;
    double vertexLo[3];
    double vertexHi[3];
    double edgeLo[3];
    double edgeHi[3];

    bool mayTouchVertex(const float (&v)[3]) const {
        for (int a = 0; a < 3; ++a) {
            if (v[a] < vertexLo[a] || v[a] > vertexHi[a]) {
                return false;
            }
        }
        return true;
    }
    bool mayTouchEdge(const float (&from)[3], const float (&to)[3]) const {
        for (int a = 0; a < 3; ++a) {
            if (std::min(from[a], to[a]) > edgeHi[a] || std::max(from[a], to[a]) < edgeLo[a]) {
                return false;
            }
        }
        return true;
    }
};

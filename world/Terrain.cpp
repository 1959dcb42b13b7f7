#include "world/Terrain.h"

#include <cassert>

#include "world/MeshFile.h"

Terrain::Terrain(const std::vector<MeshRecord>& records, const PatchDone& patchDone) {
    for (std::size_t n = 0; n < records.size(); ++n) {
        const std::size_t group = n / trianglesPerPatch;
        // A new patch at the start of each group of 350.
        if (n % trianglesPerPatch == 0) {
            patches.emplace_back(colourIndexStep * static_cast<std::int32_t>(group + 1));
        }

        // Vertices in the loader's order: A = R, B = P, C = Q; the triangle is (C, B, A).
        const MeshRecord& record = records[n];
        Vector3* a = &meshVertices.emplace_back(record.r);
        Vector3* b = &meshVertices.emplace_back(record.p);
        Vector3* c = &meshVertices.emplace_back(record.q);
        Triangle* t = &triangleList.emplace_back(c, b, a, false);
        if (t->isDegenerate()) {
            ++degenerate;
        }
        linkNeighbours(t);
        patches.back().addTriangle(t);

        const bool groupComplete = (n + 1) % trianglesPerPatch == 0 || n + 1 == records.size();
        if (groupComplete && patchDone) {
            patchDone(group);
        }
    }
}

void Terrain::linkNeighbours(Triangle* t) {
    neighbours.link(t);
}

void Terrain::resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2) {
    // The old vertex list is dropped; the vertices themselves stay alive (their triangle
    // is still in the triangle list).
    assert(v0 != v1 && v1 != v2 && v0 != v2);
    vertexList.clear();
    patches.clear();
    for (Vector3* v : {v0, v1, v2}) {
        resetVertices.emplace_back(v);
        vertexList.push_back(v);
    }
    Triangle* t = &triangleList.emplace_back(vertexList[0], vertexList[1], vertexList[2], false);
    patches.emplace_back(resetColourIndex);
    patches.front().addTriangle(t);
}

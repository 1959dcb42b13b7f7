#include "world/Terrain.h"

#include <cassert>

#include "world/MeshFile.h"

Terrain::Terrain(const std::vector<MeshRecord>& records, const PatchDone& patchDone)
    : meshTriangles(records.size()) {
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
        ++defects[static_cast<std::size_t>(t->getDefect())];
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

std::size_t Terrain::defectCount(TriangleDefect defect) const {
    return defects[static_cast<std::size_t>(defect)];
}

std::size_t Terrain::degenerateCount() const {
    return defectCount(TriangleDefect::nonFiniteCorner) +
           defectCount(TriangleDefect::collinearCorners);
}

std::size_t Terrain::leftOutCount() const {
    return meshTriangles - defectCount(TriangleDefect::none);
}

std::string Terrain::leftOutSummary() const {
    if (leftOutCount() == 0) {
        return "";
    }
    // Each reason with what it costs the ball, in the order of the enumeration.
    struct Reason {
        TriangleDefect defect;
        const char* what;
    };
    static const Reason reasons[] = {
        {TriangleDefect::nonFiniteCorner,
         "with a corner that is not a finite number (no contact at all)"},
        {TriangleDefect::collinearCorners,
         "with coincident or collinear corners (no contact at all)"},
        {TriangleDefect::thinnerThanRounding,
         "slivers thinner than float rounding (no face contact; their edges and corners collide)"},
        {TriangleDefect::beyondFloatRange,
         "with an edge longer than the largest float (those edges, and the face with edge 0, "
         "take part in no contact)"},
    };
    std::string summary = std::to_string(leftOutCount()) + " of " + std::to_string(meshTriangles) +
                          " triangles are left out of the contact tests, whole or in part:";
    const char* separator = " ";
    for (const Reason& reason : reasons) {
        const std::size_t count = defectCount(reason.defect);
        if (count > 0) {
            summary += separator + std::to_string(count) + " " + reason.what;
            separator = ", ";
        }
    }
    return summary;
}

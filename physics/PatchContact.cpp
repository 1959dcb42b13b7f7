#include "physics/PatchContact.h"

#include <cmath>

#include "geometry/Triangle.h"
#include "physics/TriangleTimes.h"

void PatchContact::combine(const Triangle& triangle, const TriangleTimes& times) {
    // Face. A face touched at the same moment as the best contact so far is blended
    // into the current normal; only a face that is touched at all takes part.
    const auto faceNormal = [&triangle] { return triangle.getNormal(); };
    const float tf = times.face;
    const bool touched = tf < noContact;
    if (touched && tBest != noContact && std::fabs(tf - tBest) < blendWindow) {
        finish();
        Vector3 blended = normal + faceNormal();
        blended.normalize();
        // Normals that cancel have no direction: keep the current one.
        if (blended.isFinite()) {
            normal = blended;
        }
    } else if (tf < tBest) {
        tBest = tf;
        normal = faceNormal();
        pendingTriangle = nullptr;
    }

    // Vertices, then edges: the smoothed normal there, only when strictly earlier.
    for (int j = 0; j < 3; ++j) {
        if (times.vertex[j] < tBest) {
            tBest = times.vertex[j];
            pendingTriangle = &triangle;
            pendingFeature = {Feature::Kind::vertex, j};
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (times.edge[k] < tBest) {
            tBest = times.edge[k];
            pendingTriangle = &triangle;
            pendingFeature = {Feature::Kind::edge, k};
        }
    }
}

void PatchContact::finish() {
    if (pendingTriangle == nullptr) {
        return;
    }
    const Triangle& t = *pendingTriangle;
    if (pendingFeature.kind == Feature::Kind::vertex) {
        normal = t.vertexNormal(direction, *t.getVertex(pendingFeature.index));
    } else {
        const int k = pendingFeature.index;
        normal = t.edgeNormal(direction, *t.getVertex(Triangle::edgeStartVertex[k]),
                              *t.getVertex(Triangle::edgeEndVertex[k]));
    }
    pendingTriangle = nullptr;
}

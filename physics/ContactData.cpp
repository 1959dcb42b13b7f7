/*
 * Copies one triangle's values into a flat record; a degenerate triangle gets only its frames, the
 * rest staying at the defaults.
 */
#include "physics/ContactData.h"

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"

ContactData ContactData::of(const Triangle& triangle) {
    ContactData data;
    // Borrowed, not copied: the triangle must outlive the record. Set before the early return, so
    // degenerate records have it too.
    data.frames = triangle.getFrame(0);
    if (triangle.isDegenerate()) {
        return data;
    }
    data.degenerate = false;
    for (int j = 0; j < 3; ++j) {
        const Vector3 v = *triangle.getVertex(j);
        data.vertex[j][0] = v.x;
        data.vertex[j][1] = v.y;
        data.vertex[j][2] = v.z;
    }
    const Vector3 n = triangle.getNormal();
    data.normal[0] = n.x;
    data.normal[1] = n.y;
    data.normal[2] = n.z;
    data.faceUsable = triangle.hasUsableFace();
    for (int k = 0; k < 3; ++k) {
        // Edge k runs from its frame's origin along +x: an end at (5, 0, 0) gives 5.
        data.edgeLength[k] = triangle.getEdgeEnd(k).x;
        data.edgeUsable[k] = triangle.hasUsableEdge(k);
    }
    // Read without making the standard copy, which the search never needs whole.
    const Vector3 s1 = triangle.getStandardVertex(1);
    const Vector3 s2 = triangle.getStandardVertex(2);
    // The y of both is 0 in frame 0, so it is dropped.
    data.s1x = s1.x;
    data.s1z = s1.z;
    data.s2x = s2.x;
    data.s2z = s2.z;
    return data;
}

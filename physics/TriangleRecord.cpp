/*
 * Copies the vertex positions but only points to the triangle, which must outlive the record.
 */
#include "physics/TriangleRecord.h"

#include "geometry/Triangle.h"
#include "math/Vector3.h"

TriangleRecord TriangleRecord::of(const Triangle& triangle) {
    TriangleRecord data;
    data.triangle = &triangle;
    // The pointer is set even here; the vertices stay 0 and degenerate stays true.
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
    return data;
}

/*
 * Gathers a triangle's edge lengths and standard-copy coordinates by value, so the result holds no
 * pointer into the triangle.
 */
#include "physics/StandardShape.h"

#include "geometry/Triangle.h"
#include "math/Vector3.h"

StandardShape StandardShape::of(const Triangle& triangle) {
    StandardShape shape;
    for (int k = 0; k < 3; ++k) {
        shape.edgeLength[k] = triangle.getEdgeEnd(k).x;
    }
    const Triangle* standard = triangle.getStandardCopy();
    // Must precede the dereferences below; without a copy S1 and S2 keep their initial 0.
    if (standard == nullptr) {
        return shape;
    }
    const Vector3 s1 = *standard->getVertex(1);
    const Vector3 s2 = *standard->getVertex(2);
    shape.s1x = s1.x;
    shape.s1z = s1.z;
    shape.s2x = s2.x;
    shape.s2z = s2.z;
    return shape;
}

#pragma once

#include <cmath>
#include <iterator>
#include <random>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/Sweep.h"

// Swept balls aimed at a triangle: from a point near the triangle (on it, near an edge or a
// corner, or a little beyond), at about the contact distance from its plane, along a
// random direction or straight at the plane, over lengths from zero to a few units.
inline Sweep aimedSweep(const Triangle& triangle, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    const float radii[] = {0.1f, 0.1f, 0.1f, 0.0f, 0.02f, 0.7f, -0.1f};
    const float radius = radii[random() % std::size(radii)];

    // A point of the triangle's plane, barycentric weights a little outside [0, 1].
    float u = 1.2f * unit(random) - 0.1f;
    float v = 1.2f * unit(random) - 0.1f;
    if (random() % 3 == 0) {
        u = std::round(u);  // a corner or an edge
    }
    const Vector3 a = *triangle.getVertex(0);
    const Vector3 b = *triangle.getVertex(1);
    const Vector3 c = *triangle.getVertex(2);
    const Vector3 onPlane = a + u * (b - a) + v * (c - a) - (u * v) * (b - a);

    // Height above the plane near the contact distance.
    const Vector3 normal = triangle.getNormal();
    const float height = std::fabs(radius) + 0.05f * signedUnit(random) +
                         (random() % 4 == 0 ? 0.5f * unit(random) : 0.0f);
    const Vector3 near = onPlane + height * normal;

    // Direction: random, straight into the plane, or grazing along it.
    Vector3 direction(signedUnit(random), signedUnit(random), signedUnit(random));
    switch (random() % 4) {
        case 0:
            direction = -1.0f * normal;
            break;
        case 1:
            direction = direction - direction.dot(normal) * normal;
            break;
        default:
            break;
    }
    const float lengths[] = {0.0f, 1e-4f, 0.01f, 0.1f, 0.5f, 3.0f};
    const float length = lengths[random() % std::size(lengths)];
    const float before = unit(random);
    const Vector3 start = near - (before * length) * direction;
    const Vector3 end = near + ((1.0f - before) * length) * direction;
    return {start, end, radius};
}

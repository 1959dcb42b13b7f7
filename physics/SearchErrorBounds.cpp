#include "physics/SearchErrorBounds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/Triangle.h"
#include "math/AffineMatrix.h"
#include "math/Vector3.h"

namespace {

double distance(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A frame's error, measured on the triangle itself as the contact tests apply the frame:
// to the offsets from the start of its edge. An exact frame k puts the edge's end on the +x
// axis and the third vertex in the xz plane at z > 0, so that (end - start) x
// (third - start) points along -y; the start itself lands at the origin exactly. The tilt
// (rad) is the angle between the edge's image and +x plus the angle between the face
// normal's image and -y, which bounds the angle of the rotation that would correct it.
// False when the frame is nowhere near exact.
bool measureFrame(const Triangle& triangle, int k, double& tilt) {
    const AffineMatrix& m = triangle.getAffineFrame(k);
    const Vector3& origin = *triangle.getVertex(Triangle::edgeStartVertex[k]);
    const auto image = [&m, &origin](const Vector3& v) {
        const double offset[3] = {double{v.x} - origin.x, double{v.y} - origin.y,
                                  double{v.z} - origin.z};
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i) {
            p[i] = double{m(i, 0)} * offset[0] + double{m(i, 1)} * offset[1] +
                   double{m(i, 2)} * offset[2];
        }
        return p;
    };
    const std::array<double, 3> u = image(*triangle.getVertex(Triangle::edgeEndVertex[k]));
    const std::array<double, 3> w = image(*triangle.getVertex(Triangle::edgeThirdVertex[k]));
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    if (!(u[0] > 0.0) || !(n[1] < 0.0)) {
        return false;
    }
    tilt = std::atan2(std::sqrt(u[1] * u[1] + u[2] * u[2]), u[0]) +
           std::atan2(std::sqrt(n[0] * n[0] + n[2] * n[2]), -n[1]);
    return std::isfinite(tilt);
}

}  // namespace

namespace searchError {

double sliverFactorOf(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double a[3] = {v0.x, v0.y, v0.z};
    const double b[3] = {v1.x, v1.y, v1.z};
    const double c[3] = {v2.x, v2.y, v2.z};
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
    const double twiceArea =
        std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    const double ab = distance(a, b);
    const double bc = distance(b, c);
    const double ca = distance(c, a);
    // Area = inradius * half the perimeter.
    const double inradius = twiceArea / (ab + bc + ca);
    return std::max({ab, bc, ca}) / inradius;
}

bool frameErrorOf(const Triangle& triangle, double& largestTilt) {
    for (int k = 0; k < 3; ++k) {
        double tilt = 0.0;
        if (!measureFrame(triangle, k, tilt)) {
            return false;
        }
        largestTilt = std::max(largestTilt, tilt);
    }
    return true;
}

double longestEdge(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
    const double a[3] = {v0.x, v0.y, v0.z};
    const double b[3] = {v1.x, v1.y, v1.z};
    const double c[3] = {v2.x, v2.y, v2.z};
    return std::max({distance(a, b), distance(b, c), distance(c, a)});
}

}  // namespace searchError

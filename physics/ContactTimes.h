#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Triangle.h"
#include "math/AffineMatrix.h"
#include "math/Vector3.h"
#include "physics/PhysicsConstants.h"
#include "physics/TriangleTimes.h"

// The contact tests of a swept ball against one triangle's face, edges and vertices, and
// their root solver, on plain floats: the engine's public tests (faceTest, edgeTest,
// vertexTest, earliestRoot) and the collision search call these. Every early return of a
// test gives 1, so the order of its checks does not matter; the approach condition, the
// same dot product of the displacement and the normal in all seven, is passed in, so that
// the search computes it once per triangle. Defined here, in the header, so that the
// search's loops compile them in place.
namespace contact {

// A point or direction as three plain floats, for the contact tests' arithmetic.
struct Point {
    float x;
    float y;
    float z;
};

inline Point pointOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}

inline Point pointOf(const float* v) {
    return {v[0], v[1], v[2]};
}

inline Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline float dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Component i of the point whose offset from the frame's origin is offset, in the frame:
// the frame's rotation applied to the offset. The frame's origin is the start of its edge,
// a vertex of the triangle, which the frame's translation carries to the origin; taking
// the offset first leaves the rounding to the difference of two nearby points. Applied
// whole, as R p + T with T = -R (origin), the frame would subtract two large numbers far
// from the world's origin, which keep only a few float steps of their size (about 5e-4 at
// 5,000 units). The translation column is not read.
inline float inFrame(const AffineMatrix& m, int i, Point offset) {
    return offset.x * m(i, 0) + offset.y * m(i, 1) + offset.z * m(i, 2);
}

// The ball of one search: its centre moves from start to end.
struct SweptBall {
    Point start;
    Point end;
    Point displacement;
    Vector3 direction;
    float radius;
};

inline SweptBall sweptBall(Vector3 p0, Vector3 p1, float radius) {
    SweptBall ball{};
    ball.start = pointOf(p0);
    ball.end = pointOf(p1);
    ball.displacement = minus(ball.end, ball.start);
    ball.direction = p1 - p0;
    ball.radius = radius;
    return ball;
}

inline float earliestRootOf(float a, float b, float c) {
    // Already inside or on the surface (c <= 0): touching now when moving inward,
    // otherwise leaving it. The exit root would let the ball pass through.
    if (c <= 0.0f) {
        return b < 0.0f ? 0.0f : noContact;
    }

    // No real root: the distance never reaches the contact distance.
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) {
        return noContact;
    }
    // No quadratic term: the ball does not move, or moves parallel to the edge.
    if (a == 0.0f) {
        return noContact;
    }

    // Both roots, each rounded to float; a root that is not a number is never in range.
    const float sqrtD = std::sqrt(d);
    const float t1 = (sqrtD - b) / (2.0f * a);
    const float t2 = (-b - sqrtD) / (2.0f * a);
    const auto inStep = [](float t) { return 0.0f <= t && t <= 1.0f; };

    // The earlier root within the step; a root of exactly 1 reads as no contact.
    if (inStep(t1)) {
        if (inStep(t2)) {
            return t1 < t2 ? t1 : t2;
        }
        return t1;
    }
    return inStep(t2) ? t2 : noContact;
}

// The triangle in frame 0, as the face test's inside checks read it: vertex 0 at the
// origin, S1 = (s1x, 0, s1z) and S2 = (s2x, 0, s2z).
struct StandardShape {
    float s1x;
    float s1z;
    float s2x;
    float s2z;

    static StandardShape of(const Triangle& triangle) {
        return {triangle.getStandardX1(), triangle.getStandardZ1(), triangle.getEdgeLength(0),
                0.0f};
    }
};

// The x at height z of the line of edge V0-V1, from the origin to S1, in frame 0:
// s1x z / s1z. On a triangle beyond the range of floats the product can overflow where the
// line's x does not; then the same with the division first.
inline float lineXOfEdgeToS1(const StandardShape& shape, float z) {
    const float x = shape.s1x * z / shape.s1z;
    return std::isfinite(x) || !std::isfinite(z) ? x : shape.s1x * (z / shape.s1z);
}

// The x at height z of the line of edge V2-V1, from S2 to S1, in frame 0. On a triangle
// whose edge V1-V2 is longer than the largest float, s1x - s2x overflows; then the line's
// x as the mean of s2x and s1x weighted by the height.
inline float lineXOfEdgeS2S1(const StandardShape& shape, float z) {
    const float x = shape.s2x + (shape.s1x - shape.s2x) * (z - shape.s2z) / (shape.s1z - shape.s2z);
    if (std::isfinite(x) || !std::isfinite(z)) {
        return x;
    }
    const float along = (z - shape.s2z) / (shape.s1z - shape.s2z);
    return shape.s2x * (1.0f - along) + shape.s1x * along;
}

inline bool insideStandardTriangle(const StandardShape& shape, float x, float z, float tolerance) {
    // In frame 0 the triangle is the origin, S1 = (x, 0, z >= 0) and S2 = (L0, 0, 0).
    // Edge V0-V1, from the origin to S1: the contact must not lie left of its line.
    if (shape.s1x == 0.0f) {
        if (!(x > -tolerance)) {
            return false;
        }
    } else if (!(lineXOfEdgeToS1(shape, z) - x <= tolerance)) {
        return false;
    }

    // Edge V2-V1, from S2 to S1: the contact must not lie right of its line.
    if (!(x - lineXOfEdgeS2S1(shape, z) <= tolerance)) {
        return false;
    }

    // Edge V0-V2, the x axis: the contact must not lie below it.
    return z >= -tolerance;
}

inline float faceTime(const SweptBall& ball, Point v0, Point normal, float approach,
                      const AffineMatrix& frame, const StandardShape& shape, float tolerance) {
    // The ball must not move along the normal.
    if (approach > 0.0f) {
        return noContact;
    }

    // Heights above the plane in world coordinates: the signed distance from the plane
    // through V0. Frame 0 is meant to give the same heights as its y, but its rotations
    // come from arc cosines, which near 1 resolve an edge's angle to only a few 1e-4 rad:
    // its y tilts against the face by up to 1e-3 at the far end of a 5-unit edge, so that
    // a ball resting on the frame's plane sits that deep in the face, and a ball sliding
    // into the face can seem to move away from it.
    const float h0 = dot(minus(ball.start, v0), normal);

    // A centre behind the plane never touches the face from the normal's side.
    if (h0 < 0.0f) {
        return noContact;
    }

    // A centre closer to the plane than the radius that moves toward it already touches
    // the face: contact now, at the start point.
    const bool touching = h0 < ball.radius && approach < 0.0f;

    // Otherwise the time at which the centre's height above the plane equals the radius.
    // Frame 0 gives the point of contact in the plane (x, z), where its tilt moves points
    // only by a second-order amount.
    float t = 0.0f;
    if (!touching) {
        t = (ball.radius - h0) / approach;
        // Parallel to the plane at exactly the contact height: 0 / 0, no contact.
        if (std::isnan(t)) {
            return noContact;
        }
        // A centre that starts below the contact height (h0 < radius) gets here only when
        // it does not move toward the plane (approach 0, as approach > 0 left above): then
        // t is infinite or not a number, and refused here. So every centre past this point
        // starts at or above the contact height.
        if (t < 0.0f || t > 1.0f) {
            return noContact;
        }
    }
    // Frame 0's origin is V0.
    const Point fromStart = minus(ball.start, v0);
    float x = inFrame(frame, 0, fromStart);
    float z = inFrame(frame, 2, fromStart);
    if (!touching) {
        const Point fromEnd = minus(ball.end, v0);
        x = x + t * (inFrame(frame, 0, fromEnd) - x);
        z = z + t * (inFrame(frame, 2, fromEnd) - z);
    }

    // The point of contact (x, z) must lie within the triangle.
    if (!insideStandardTriangle(shape, x, z, tolerance)) {
        return noContact;
    }
    return t;
}

inline float edgeTime(const SweptBall& ball, Point edgeStart, float edgeLength,
                      const AffineMatrix& frame, float approach) {
    // The ball must move against the normal: a ball moving parallel to the face does not
    // touch an edge either.
    if (approach >= 0.0f) {
        return noContact;
    }

    // Work in frame k, where the edge runs from the origin (edgeStart) along +x to
    // edgeEnd. When does the centre's distance from the x axis equal the radius? Only y and
    // z tell.
    const Point fromStart = minus(ball.start, edgeStart);
    const Point fromEnd = minus(ball.end, edgeStart);
    const float y0 = inFrame(frame, 1, fromStart);
    const float z0 = inFrame(frame, 2, fromStart);
    const float alongY = inFrame(frame, 1, fromEnd) - y0;
    const float alongZ = inFrame(frame, 2, fromEnd) - z0;
    const float a = alongY * alongY + alongZ * alongZ;
    const float b = 2.0f * (alongY * y0 + alongZ * z0);
    const float c = y0 * y0 + z0 * z0 - ball.radius * ball.radius;
    const float t = earliestRootOf(a, b, c);
    if (t >= noContact) {
        return noContact;
    }

    // The foot of the contact must lie on the edge, both ends included.
    const float x0 = inFrame(frame, 0, fromStart);
    const float x = x0 + t * (inFrame(frame, 0, fromEnd) - x0);
    if (x < 0.0f || x > edgeLength) {
        return noContact;
    }
    return t;
}

inline float vertexTime(const SweptBall& ball, Point vertex, float approach) {
    // The ball must not move along the normal.
    if (approach > 0.0f) {
        return noContact;
    }

    // When does the centre's distance from the vertex equal the radius? |W + t D|^2 = r^2
    // with W = P0 - V, the start's offset from the vertex, and D the displacement:
    // a = D.D, b = 2 W.D, c = W.W - r^2. The offset is taken first, so that every rounding
    // is of the offset's own size, however far from the origin the vertex lies.
    const Point d = ball.displacement;
    const Point w = minus(ball.start, vertex);
    const float a = dot(d, d);
    const float b = 2.0f * dot(w, d);
    const float c = dot(w, w) - ball.radius * ball.radius;
    return earliestRootOf(a, b, c);
}

// The earliest of a triangle's seven times: 1 when none of its tests reports a contact.
inline float earliestTime(const TriangleTimes& times) {
    return std::min({times.face, times.vertex[0], times.vertex[1], times.vertex[2], times.edge[0],
                     times.edge[1], times.edge[2]});
}

}  // namespace contact

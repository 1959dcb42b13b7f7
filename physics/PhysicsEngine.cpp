#include "physics/PhysicsEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/FrameClock.h"
#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "physics/Ball.h"
#include "physics/CollisionGrid.h"
#include "physics/PhysicsConstants.h"
#include "world/Patch.h"

PhysicsEngine::PhysicsEngine()
    : gravity(0.0f, gravityY, 0.0f), restSpeed(defaultRestSpeed), tolerance(defaultTolerance) {
    // The respawn points differ from run to run: seed from the wall clock since start-up.
    std::srand(static_cast<unsigned>(FrameClock::processMilliseconds()));
}

// ---------------------------------------------------------------------------------------
// The time step

void PhysicsEngine::step(Ball& ball, const std::vector<Patch>& patches, double dt) {
    // Each pass of the loop covers the time that is left after the previous bounce.
    std::uint64_t bouncesThisCall = 0;
    for (;;) {
        // Read the ball.
        const Vector3 pStart = ball.getPosition();
        const Vector3 vStart = ball.getVelocity();
        const float r = ball.getRadius();

        // Free flight over the whole time, in closed form.
        const float h = static_cast<float>(dt);
        const float s = static_cast<float>(0.5 * dt * dt);
        const Vector3 pEnd = (pStart + vStart * h) + gravity * s;
        const Vector3 vEnd = vStart + gravity * h;
        const Vector3 vMean = (vStart + vEnd) / 2.0f;

        // A ball so fast or so far out, or a time so long, that the free flight leaves the
        // range of floats has no place left on the terrain: drop it anew rather than carry
        // infinities or not-a-number into the ball.
        if (!pEnd.isFinite() || !vEnd.isFinite() || !vMean.isFinite()) {
            ++stats.nonFiniteRespawns;
            respawn(ball);
            return;
        }

        // Earliest contact over all patches; on equal times the first patch wins. The
        // scratch normal serves all patches and is not reset between them.
        Vector3 nBest;
        const float tMin = earliestContact(pStart, pEnd, r, patches, nBest);
        const bool contact = tMin < noContact;

        // A slow ball that touches the terrain is at rest: drop it anew. The speed is
        // the one at the start of this pass, before gravity acts.
        if (contact && vStart.length() <= restSpeed) {
            respawn(ball);
            return;
        }

        // No contact: fly freely to the end of the time.
        if (!contact) {
            ball.position = pEnd;
            ball.velocity = vEnd;
            return;
        }

        // A contact with no time to spend leaves the ball as it is.
        if (!(dt > 0.0)) {
            return;
        }

        // A ball still in contact after the bound of bounces is stuck: drop it anew.
        if (bouncesThisCall == static_cast<std::uint64_t>(bounceBound)) {
            ++stats.bounceBoundHits;
            respawn(ball);
            return;
        }

        // Bounce: move to the contact on the straight segment, mirror the mean velocity
        // at the contact plane and damp the whole vector, then go on with the rest.
        ball.position = pStart + tMin * (pEnd - pStart);
        const float d = nBest.dot(vMean);
        ball.velocity = (vMean - (2.0f * nBest) * d) * restitution;
        dt = (1.0 - static_cast<double>(tMin)) * dt;

        ++bouncesThisCall;
        ++stats.bounces;
        stats.longestBounceChain = std::max(stats.longestBounceChain, bouncesThisCall);
    }
}

void PhysicsEngine::respawn(Ball& ball) {
    // Two draws in this order: the first gives z, the second x.
    const int spread = 2 * respawnRange + 1;
    const int a = std::rand() % spread - respawnRange;
    const int b = std::rand() % spread - respawnRange;
    ball.position = Vector3(static_cast<float>(b), respawnHeight, static_cast<float>(a));
    ball.velocity = Vector3(0.0f, 0.0f, 0.0f);
    ++stats.respawns;
}

// ---------------------------------------------------------------------------------------
// The collision search

float PhysicsEngine::earliestContact(Vector3 start, Vector3 end, float radius,
                                     const std::vector<Patch>& patches, Vector3& normal) {
    float tMin = noContact;
    Vector3 nBest(0.0f, 1.0f, 0.0f);
    Vector3 n(0.0f, 1.0f, 0.0f);
    for (const Patch& patch : patches) {
        const float t = sweepPatch(start, end, radius, patch, n);
        if (t < tMin) {
            tMin = t;
            nBest = n;
        }
    }
    normal = nBest;
    return tMin;
}

float PhysicsEngine::sweepPatch(Vector3 start, Vector3 end, float radius, const Patch& patch,
                                Vector3& normal) {
    // Cheap rejection first: a box beyond the end of the segment cannot be reached.
    if (!patch.boxReachable(start, end, radius, tolerance)) {
        ++stats.patchesRejectedByBox;
        return noContact;
    }

    const Vector3 direction = end - start;
    float tBest = noContact;
    // The patch's grid lists, in list order, every triangle that the ball can touch; each
    // triangle it leaves out would return 1 from all seven tests and so change nothing
    // here (physics/CollisionGrid.cpp says why). Brute force visits them all.
    if (!bruteForce) {
        patch.collisionGrid().candidates(start, end, radius, tolerance, candidates);
    }
    const int visits = bruteForce ? patch.triangleCount() : static_cast<int>(candidates.size());
    for (int visit = 0; visit < visits; ++visit) {
        const int i = bruteForce ? visit : candidates[static_cast<std::size_t>(visit)];
        const Triangle& triangle = *patch.getTriangle(i);
        // A degenerate triangle has no plane, frames or normal to bounce off.
        if (triangle.isDegenerate()) {
            continue;
        }
        ++stats.trianglesTested;
        const Vector3 faceNormal = triangle.getNormal();

        // Face. A face touched at the same moment as the best contact so far is blended
        // into the current normal; only a face that is touched at all takes part. A
        // sliver too thin for its face to be placed in its frame has none; its edges and
        // vertices stand for it.
        const float tf = triangle.hasUsableFace()
                             ? faceTest(start, end, radius, triangle, faceNormal)
                             : noContact;
        const bool touched = tf < noContact;
        if (touched && tBest != noContact && std::fabs(tf - tBest) < tolerance) {
            Vector3 blended = normal + faceNormal;
            blended.normalize();
            // Normals that cancel have no direction: keep the current one.
            if (blended.isFinite()) {
                normal = blended;
            }
        } else if (tf < tBest) {
            tBest = tf;
            normal = faceNormal;
        }

        // Vertices: the smoothed normal at the vertex, only when strictly earlier.
        for (int j = 0; j < 3; ++j) {
            const Vector3 vertex = *triangle.getVertex(j);
            const float tv = vertexTest(start, end, radius, vertex, faceNormal);
            if (tv < tBest) {
                tBest = tv;
                normal = triangle.vertexNormal(direction, vertex);
            }
        }

        // Edges: the smoothed normal along the edge, only when strictly earlier.
        for (int k = 0; k < 3; ++k) {
            if (!triangle.hasUsableEdge(k)) {
                continue;
            }
            const float te = edgeTest(start, end, radius, triangle.getEdgeEnd(k),
                                      triangle.getFrame(k), faceNormal);
            if (te < tBest) {
                tBest = te;
                normal = triangle.edgeNormal(direction,
                                             *triangle.getVertex(Triangle::edgeStartVertex[k]),
                                             *triangle.getVertex(Triangle::edgeEndVertex[k]));
            }
        }
    }
    return tBest;
}

// ---------------------------------------------------------------------------------------
// The contact tests

float PhysicsEngine::earliestRoot(float a, float b, float c) const {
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

bool PhysicsEngine::insideStandardTriangle(const Triangle& triangle, Vector3 contact) const {
    // In frame 0 the triangle is the origin, S1 = (x, 0, z >= 0) and S2 = (L0, 0, 0).
    const Triangle& standard = *triangle.getStandardCopy();
    const Vector3 s1 = *standard.getVertex(1);
    const Vector3 s2 = *standard.getVertex(2);

    // Edge V0-V1, from the origin to S1: the contact must not lie left of its line.
    if (s1.x == 0.0f) {
        if (!(contact.x > -tolerance)) {
            return false;
        }
    } else if (!(s1.x * contact.z / s1.z - contact.x <= tolerance)) {
        return false;
    }

    // Edge V2-V1, from S2 to S1: the contact must not lie right of its line.
    const float lineX = s2.x + (s1.x - s2.x) * (contact.z - s2.z) / (s1.z - s2.z);
    if (!(contact.x - lineX <= tolerance)) {
        return false;
    }

    // Edge V0-V2, the x axis: the contact must not lie below it.
    return contact.z >= -tolerance;
}

float PhysicsEngine::faceTest(Vector3 p0, Vector3 p1, float radius, const Triangle& triangle,
                              Vector3 normal) const {
    // Heights above the plane and the approach along the normal, in world coordinates:
    // the signed distance from the plane through V0, and the displacement along the
    // normal. Frame 0 is meant to give the same heights as its y, but its rotations come
    // from arc cosines, which near 1 resolve an edge's angle to only a few 1e-4 rad: its
    // y tilts against the face by up to 1e-3 at the far end of a 5-unit edge, so that a
    // ball resting on the frame's plane sits that deep in the face, and a ball sliding
    // into the face can seem to move away from it.
    const Vector3 displacement = p1 - p0;
    const float h0 = (p0 - *triangle.getVertex(0)).dot(normal);
    const float approach = displacement.dot(normal);

    // A centre behind the plane never touches the face from the normal's side.
    if (h0 < 0.0f) {
        return noContact;
    }

    // A centre closer to the plane than the radius that moves toward it already touches
    // the face: contact now, at the start point.
    const bool touching = h0 < radius && approach < 0.0f;

    // Otherwise the time at which the centre's height above the plane equals the radius.
    // Frame 0 gives the point of contact in the plane (x, z), where its tilt moves points
    // only by a second-order amount.
    const Matrix4& frame = *triangle.getFrame(0);
    const Vector3 q0 = p0.transformPoint(frame);
    const Vector3 q1 = p1.transformPoint(frame);
    float t = 0.0f;
    Vector3 contact = q0;
    if (!touching) {
        t = (radius - h0) / approach;
        // Parallel to the plane at exactly the contact height: 0 / 0, no contact.
        if (std::isnan(t)) {
            return noContact;
        }
        if (t < 0.0f || t > 1.0f) {
            return noContact;
        }
        contact = q0 + t * (q1 - q0);
    }

    // The point of contact (x, z) must lie within the triangle.
    if (!insideStandardTriangle(triangle, contact)) {
        return noContact;
    }

    // A centre that starts more than the tolerance below the contact height, and does not
    // touch the face as above, already cuts into the plane.
    if (!touching && radius - h0 > tolerance) {
        return noContact;
    }

    // The ball must not move along the normal.
    if (approach > 0.0f) {
        return noContact;
    }
    return t;
}

float PhysicsEngine::edgeTest(Vector3 p0, Vector3 p1, float radius, Vector3 edgeEnd,
                              const Matrix4* frame, Vector3 normal) const {
    // Work in frame k, where the edge runs from the origin along +x to edgeEnd.
    const Vector3 q0 = p0.transformPoint(*frame);
    const Vector3 q1 = p1.transformPoint(*frame);
    const Vector3 along = q1 - q0;

    // When does the centre's distance from the x axis equal the radius?
    const float a = along.y * along.y + along.z * along.z;
    const float b = 2.0f * (along.y * q0.y + along.z * q0.z);
    const float c = q0.y * q0.y + q0.z * q0.z - radius * radius;
    const float t = earliestRoot(a, b, c);
    if (t >= noContact) {
        return noContact;
    }

    // The foot of the contact must lie on the edge, both ends included.
    const float x = q0.x + t * along.x;
    if (x < 0.0f || x > edgeEnd.x) {
        return noContact;
    }

    // The ball must move against the normal: a ball moving parallel to the face does not
    // touch an edge either.
    const Vector3 displacement = p1 - p0;
    if (displacement.dot(normal) >= 0.0f) {
        return noContact;
    }
    return t;
}

float PhysicsEngine::vertexTest(Vector3 p0, Vector3 p1, float radius, Vector3 vertex,
                                Vector3 normal) const {
    // When does the centre's distance from the vertex equal the radius? World coordinates.
    const Vector3 displacement = p1 - p0;
    const Vector3 w = p0 - vertex;
    const float a = displacement.x * displacement.x + displacement.y * displacement.y +
                    displacement.z * displacement.z;
    const float b = 2.0f * w.dot(displacement);
    // |W|^2 per component as V^2 + P0^2 - 2 P0 V.
    const auto squaredGap = [](float p, float v) { return v * v + p * p - 2.0f * p * v; };
    const float c = squaredGap(p0.x, vertex.x) + squaredGap(p0.y, vertex.y) +
                    squaredGap(p0.z, vertex.z) - radius * radius;
    const float t = earliestRoot(a, b, c);
    if (t == noContact) {
        return noContact;
    }

    // The ball must not move along the normal.
    if (displacement.dot(normal) > 0.0f) {
        return noContact;
    }
    return t;
}

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/GeometryConstants.h"
#include "geometry/Triangle.h"
#include "geometry/TriangleStandardCopy.h"
#include "geometry/TriangleWholeFrames.h"
#include "geometry/UnitDirection.h"
#include "math/MatrixStack.h"

// A triangle's three frames: the rotations that put each edge on +x with the remaining
// vertex in the xz plane, whether each can be used, and the whole matrices handed out.

using unitDirections::scaledIntoRange;
using unitDirections::unitDirection;

namespace {

// Rotates a in place by the upper-left 3x3 block of m: each new component i is summed
// in float from 0 over m[i] * a.x, m[4 + i] * a.y, m[8 + i] * a.z. The translation
// elements are not used.
void rotateInPlace(Vector3& a, const Matrix4& m) {
    const Vector3 old = a;
    for (int i = 0; i < 3; ++i) {
        float accumulator = 0.0f;
        accumulator += m[i] * old.x;
        accumulator += m[4 + i] * old.y;
        accumulator += m[8 + i] * old.z;
        a[i] = accumulator;
    }
}

// The cosine of the angle about x from +z to the projection of a on the yz plane, the
// quotient z / length in plain float arithmetic; scaled into range, as unitDirection does,
// when that length overflows or vanishes. A point on the x axis has no such angle: 1.
float cosineAboutX(const Vector3& a) {
    Vector3 projection = a;
    projection.x = 0.0f;
    const float length = projection.length();
    // A remaining vertex that is not finite (a triangle beyond the range of floats) makes
    // no usable frame either way: the plain quotient says so with a not-a-number.
    if ((length > 0.0f && std::isfinite(length)) || !projection.isFinite()) {
        return projection.z / length;
    }
    if (projection.y == 0.0f && projection.z == 0.0f) {
        return 1.0f;
    }
    const Vector3 scaled = scaledIntoRange(projection);
    return scaled.z / scaled.length();
}

// The arc cosine in degrees, with the program's conversion factor. The cosine is clamped
// to [-1, 1] first: a ratio of rounded values may land a hair beyond, where the arc cosine
// would not be a number.
float arcCosineDegrees(float cosine) {
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kDegreesPerRadian;
}

// One rotation of a frame: the angle in degrees, as the matrix stack takes it, and the axis.
struct Rotation {
    float angle;
    Vector3 axis;
};

const Vector3 plusX(1.0f, 0.0f, 0.0f);
const Vector3 minusX(-1.0f, 0.0f, 0.0f);

// The rotation that turns the direction of a (the edge, relative to its start) onto +x.
// A direction with y and z both 0 lies on the x axis, however its x rounded in the
// normalisation (0.99999994 for about one length in seven): it turns by 0 or by exactly a
// half turn about y, as +-(1, 0, 0) does. Any other direction turns about its cross
// product with x, even when that is short because the direction is parallel to x only up
// to rounding. The arc cosine of the direction's x resolves angles near 0 to only about
// 3.5e-4 rad; the arc tangent of the edge's own components, in double, resolves them all.
Rotation edgeOntoX(const Vector3& a, FrameAngles angles) {
    const Vector3 direction = unitDirection(a);
    if (direction.y == 0.0f && direction.z == 0.0f) {
        return {direction.x < 0.0f ? kHalfTurnDegrees : 0.0f, Vector3(0.0f, 1.0f, 0.0f)};
    }
    const Vector3 axis = unitDirection(direction.cross(plusX));
    if (angles == FrameAngles::arcCosine) {
        return {arcCosineDegrees(direction.dot(plusX)), axis};
    }
    const double across = std::hypot(static_cast<double>(a.y), static_cast<double>(a.z));
    const float radians = static_cast<float>(std::atan2(across, static_cast<double>(a.x)));
    return {radians * kDegreesPerRadian, axis};
}

// The rotation about x that turns a (the remaining vertex, its edge already on +x) into
// the xz plane at z >= 0: about -x when a lies below y = 0, else about +x.
Rotation vertexIntoXZ(const Vector3& a, FrameAngles angles) {
    const Vector3 axis = a.y < 0.0f ? minusX : plusX;
    if (angles == FrameAngles::arcCosine) {
        return {arcCosineDegrees(cosineAboutX(a)), axis};
    }
    const float radians = static_cast<float>(
        std::atan2(std::fabs(static_cast<double>(a.y)), static_cast<double>(a.z)));
    return {radians * kDegreesPerRadian, axis};
}

}  // namespace

void Triangle::computeFrames(MatrixStack& stack) {
    // Frames 2, 1, 0 in this order, each on fresh copies of the vertex values, so that the
    // caller's vertices are never written; of each auxiliary triangle only the edge's
    // length is kept, and of frame 0's the standard copy's varying values too. A frame that
    // the arc cosines cannot resolve (a sliver whose remaining vertex they leave on the
    // edge's line) is computed again with angles from arc tangents.
    StandardCopy auxiliary;
    bool wholeKept[3] = {false, false, false};
    for (int k = 2; k >= 0; --k) {
        for (const FrameAngles angles : {FrameAngles::arcCosine, FrameAngles::arcTangent}) {
            auxiliary.fill(*vertices[0], *vertices[1], *vertices[2], k);
            const Matrix4 frame = computeFrame(angles, auxiliary, stack);
            frames[k] = AffineMatrix::of(frame);
            wholeKept[k] = AffineMatrix::isAffine(frame);
            if (frameIsUsable(k, frame, auxiliary)) {
                break;
            }
        }
        // The edge's end lies on +x, exactly: (length, 0, 0).
        edgeLength[k] = auxiliary.triangle.getVertex(2)->x;
        if (k == 0) {
            // So does the standard copy's vertex 1 in the plane y = 0: (x, 0, z).
            s1x = auxiliary.triangle.getVertex(1)->x;
            s1z = auxiliary.triangle.getVertex(1)->z;
        }
    }
    judgeFrames(wholeKept);
}

Matrix4 Triangle::computeFrame(FrameAngles angles, StandardCopy& auxiliary, MatrixStack& stack) {
    Vector3& a0 = *auxiliary.triangle.getVertex(0);
    Vector3& a1 = *auxiliary.triangle.getVertex(1);
    Vector3& a2 = *auxiliary.triangle.getVertex(2);

    // The edge's start in world coordinates.
    const Vector3 start = a0;
    stack.push();

    // Take the other two vertices relative to the edge's start. On a triangle beyond the
    // range of floats the remaining vertex's offset may overflow although the edge's does
    // not (the other edge at that vertex is the one too long): it is then rotated at half
    // its size, which is exact and which the rotations, being linear, only scale, and
    // doubled at the end, where it is finite whenever the vertex's place in the frame is.
    const bool halved = !(a1 - a0).isFinite() && a1.isFinite() && a0.isFinite();
    a1 = halved ? a1 * 0.5f - a0 * 0.5f : a1 - a0;
    a2 -= a0;
    a0 = Vector3(0.0f, 0.0f, 0.0f);

    // First rotation: turn the edge's direction onto +x.
    const Rotation first = edgeOntoX(a2, angles);
    stack.loadIdentity();
    stack.rotate(first.angle, first.axis.x, first.axis.y, first.axis.z);
    const Matrix4 rotation1 = stack.current();
    rotateInPlace(a1, rotation1);
    rotateInPlace(a2, rotation1);
    // The edge's end now lies on +x up to rounding; make that exact.
    a2.y = 0.0f;
    a2.z = 0.0f;

    // Second rotation: turn the remaining vertex about x into the xz plane at z >= 0.
    const Rotation second = vertexIntoXZ(a1, angles);
    stack.loadIdentity();
    stack.rotate(second.angle, second.axis.x, second.axis.y, second.axis.z);
    rotateInPlace(a1, stack.current());
    a1.y = 0.0f;
    if (halved) {
        a1 = a1 * 2.0f;
    }

    // The frame: world point p goes to R2(R1(p - start)).
    stack.loadIdentity();
    stack.rotate(second.angle, second.axis.x, second.axis.y, second.axis.z);
    stack.rotate(first.angle, first.axis.x, first.axis.y, first.axis.z);
    stack.translate(-start.x, -start.y, -start.z);
    const Matrix4 frame = stack.current();

    stack.pop();
    return frame;
}

bool Triangle::frameIsUsable(int k, const Matrix4& frame, const StandardCopy& auxiliary) const {
    const Triangle& copy = auxiliary.triangle;
    const Vector3& end = *copy.getVertex(2);
    if (!frame.isFinite() || !AffineMatrix::isAffine(frame) || !end.isFinite() || !(end.x > 0.0f)) {
        return false;
    }
    if (k > 0) {
        return true;
    }
    const Vector3& remaining = *copy.getVertex(1);
    return remaining.isFinite() && remaining.z > 0.0f;
}

void Triangle::judgeFrames(const bool (&wholeKept)[3]) {
    // The edge test needs its frame and a positive edge length; the face test needs frame
    // 0 and the standard copy, whose vertex 1 it divides by. What cannot be used is
    // replaced by zeros and identities, so that nothing hands out a not-a-number. (A
    // finite frame of rotations and a translation always has the fourth row (0, 0, 0, 1);
    // one that had not could not be kept whole, and would count as unusable.)
    bool allEdges = true;
    for (int k = 0; k < 3; ++k) {
        const float length = edgeLength[k];
        edgeUsable[k] =
            wholeKept[k] && frames[k].isFinite() && std::isfinite(length) && length > 0.0f;
        allEdges = allEdges && edgeUsable[k];
    }
    const bool remainingFinite = std::isfinite(s1x) && std::isfinite(s1z);
    faceUsable = edgeUsable[0] && remainingFinite && s1z > 0.0f;

    for (int k = 0; k < 3; ++k) {
        if (!edgeUsable[k]) {
            frames[k] = AffineMatrix::identity();
            if (k > 0) {
                edgeLength[k] = 0.0f;
            }
        }
    }
    if (!edgeUsable[0] || !remainingFinite) {
        resetStandardCopy();
    }
    if (!allEdges) {
        defect = TriangleDefect::beyondFloatRange;
    } else if (!faceUsable) {
        defect = TriangleDefect::thinnerThanRounding;
    }
}

const Matrix4* Triangle::getFrame(int k) const {
    WholeFrames* whole = wholeFrames.load(std::memory_order_acquire);
    if (whole == nullptr) {
        auto fresh = std::make_unique<WholeFrames>();
        fresh->fill(frames);
        // Whichever thread made them first gives them to all.
        if (wholeFrames.compare_exchange_strong(whole, fresh.get(), std::memory_order_acq_rel)) {
            whole = fresh.release();
        }
    }
    return &whole->frames[k];
}

#include "geometry/Triangle.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <ostream>
#include <utility>

#include "geometry/GeometryConstants.h"
#include "geometry/SharedNeighbours.h"
#include "math/MatrixStack.h"
#include "math/SoftwareMatrixStack.h"

// The vertex objects of an auxiliary triangle and the frameless triangle built on them,
// in the order that its frame computation needs: vertex 0 is the edge's start, vertex 2
// its end, vertex 1 the remaining vertex. The frame computation overwrites the vertex
// values with their coordinates in the frame. The triangle points into copies, so the
// holder is never copied or moved; it is filled anew for each computation instead.
struct Triangle::StandardCopy {
    Vector3 copies[3];
    Triangle triangle;

    StandardCopy() = default;
    StandardCopy(const StandardCopy&) = delete;
    StandardCopy& operator=(const StandardCopy&) = delete;

    // Copies v0, v1, v2 and builds the auxiliary triangle of edge k on the copies: edge
    // k = 0 gives (C0, C1, C2), k = 1 (C0, C2, C1), k = 2 (C1, C0, C2).
    void fill(const Vector3& v0, const Vector3& v1, const Vector3& v2, int k) {
        copies[0] = v0;
        copies[1] = v1;
        copies[2] = v2;
        triangle = Triangle(&copies[edgeStartVertex[k]], &copies[edgeThirdVertex[k]],
                            &copies[edgeEndVertex[k]], true);
    }
};

// The standard copy as the copies of a triangle share it: the auxiliary triangle of frame
// 0 as the construction left it, made again from the values that the triangle keeps of it
// (its vertex 0 is the origin, vertex 1 (s1x, 0, s1z) and vertex 2 (edgeLength[0], 0, 0),
// the other values exact zeros). Released with the last copy that shares it.
struct Triangle::SharedStandardCopy {
    std::atomic<std::uint32_t> shares{1};
    StandardCopy copy;
};

struct Triangle::WholeFrames {
    Matrix4 frames[3];

    void fill(const AffineMatrix (&affine)[3]) {
        for (int k = 0; k < 3; ++k) {
            frames[k] = affine[k].whole();
        }
    }
};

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

// v scaled by a power of two so that its largest component lies in [1, 2): exact, and
// its squared length can then neither overflow nor vanish. v must be finite and not zero.
Vector3 scaledIntoRange(const Vector3& v) {
    assert(v.isFinite() && v != Vector3(0.0f, 0.0f, 0.0f));
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const int exponent = std::ilogb(largest);
    return Vector3(std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent),
                   std::ldexp(v.z, -exponent));
}

// The unit vector along v, normalised in plain float arithmetic while its squared length
// is a normal float. A v whose squared length overflows (components beyond about 1.8e19)
// or falls below the normal range (a length below about 1.1e-19), where the plain
// quotient is not a number, zero, infinite or off by the lost digits, is scaled into range
// first. A zero v stays not-a-number: it has no direction.
Vector3 unitDirection(const Vector3& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    Vector3 unit = v;
    if (std::isnormal(squared) || v == Vector3(0.0f, 0.0f, 0.0f) || !v.isFinite()) {
        unit.normalize();
        return unit;
    }
    unit = scaledIntoRange(v);
    unit.normalize();
    return unit;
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

// The unit normal along (v1 - v0) x (v2 - v0) formed in double, where the product of
// float differences can neither overflow nor vanish; false when the corners are collinear.
bool normalInDouble(const Vector3& v0, const Vector3& v1, const Vector3& v2, Vector3& normal) {
    double d1[3], d2[3];
    for (int i = 0; i < 3; ++i) {
        d1[i] = static_cast<double>(v1[i]) - static_cast<double>(v0[i]);
        d2[i] = static_cast<double>(v2[i]) - static_cast<double>(v0[i]);
    }
    const double product[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                               d1[0] * d2[1] - d1[1] * d2[0]};
    const double length =
        std::sqrt(product[0] * product[0] + product[1] * product[1] + product[2] * product[2]);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return false;
    }
    normal =
        Vector3(static_cast<float>(product[0] / length), static_cast<float>(product[1] / length),
                static_cast<float>(product[2] / length));
    return normal.isFinite();
}

}  // namespace

Triangle::Triangle() = default;

Triangle::Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless)
    : Triangle(v0, v1, v2, frameless, SoftwareMatrixStack()) {}

Triangle::Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless,
                   SoftwareMatrixStack&& stack)
    : Triangle(v0, v1, v2, frameless, static_cast<MatrixStack&>(stack)) {}

Triangle::Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, MatrixStack& stack)
    : framed(!frameless), vertices{v0, v1, v2} {
    if (!v0->isFinite() || !v1->isFinite() || !v2->isFinite()) {
        becomeDegenerate(TriangleDefect::nonFiniteCorner, frameless);
        return;
    }

    // The unit normal from the vertex values, in this operand order. A triangle so small
    // that the float product vanishes, or so large that it overflows, still has a
    // direction: it is taken from the product in double, where neither can happen.
    const Vector3 product = (*v1 - *v0).cross(*v2 - *v0);
    normal = unitDirection(product);
    if (product == Vector3(0.0f, 0.0f, 0.0f) || !product.isFinite() || !normal.isFinite()) {
        if (!normalInDouble(*v0, *v1, *v2, normal)) {
            becomeDegenerate(TriangleDefect::collinearCorners, frameless);
            return;
        }
    }
    degenerate = false;
    if (!frameless) {
        computeFrames(stack);
    }
}

void Triangle::copyValuesOf(const Triangle& other) {
    std::copy(std::begin(other.frames), std::end(other.frames), std::begin(frames));
    normal = other.normal;
    std::copy(std::begin(other.edgeLength), std::end(other.edgeLength), std::begin(edgeLength));
    s1x = other.s1x;
    s1z = other.s1z;
    degenerate = other.degenerate;
    faceUsable = other.faceUsable;
    std::copy(std::begin(other.edgeUsable), std::end(other.edgeUsable), std::begin(edgeUsable));
    framed = other.framed;
    standardAtOrigin = other.standardAtOrigin;
    defect = other.defect;
    sharedNumber = other.sharedNumber;
    std::copy(std::begin(other.vertices), std::end(other.vertices), std::begin(vertices));
    sharedNeighbours = other.sharedNeighbours;
    // Whole frames handed out before keep their address and show the new values.
    if (WholeFrames* whole = wholeFrames.load(std::memory_order_acquire)) {
        whole->fill(frames);
    }
}

Triangle::Triangle(const Triangle& other)
    : addedNeighbours(other.addedNeighbours
                          ? std::make_unique<std::vector<Triangle*>>(*other.addedNeighbours)
                          : nullptr) {
    copyValuesOf(other);
    shareStandardCopyOf(other);
}

Triangle& Triangle::operator=(const Triangle& other) {
    if (this == &other) {
        return *this;
    }
    // The list first: the only step that can fail, before anything has changed.
    addedNeighbours = other.addedNeighbours
                          ? std::make_unique<std::vector<Triangle*>>(*other.addedNeighbours)
                          : nullptr;
    copyValuesOf(other);
    shareStandardCopyOf(other);
    return *this;
}

Triangle::Triangle(Triangle&& other) noexcept
    : addedNeighbours(std::move(other.addedNeighbours)),
      standard(other.standard.exchange(nullptr)),
      wholeFrames(other.wholeFrames.exchange(nullptr)) {
    copyValuesOf(other);
}

Triangle& Triangle::operator=(Triangle&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    copyValuesOf(other);
    addedNeighbours = std::move(other.addedNeighbours);
    releaseStandardCopy();
    standard.store(other.standard.exchange(nullptr), std::memory_order_release);
    return *this;
}

Triangle::~Triangle() {
    releaseStandardCopy();
    delete wholeFrames.load();
}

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

void Triangle::resetStandardCopy() {
    s1x = 0.0f;
    s1z = 0.0f;
    edgeLength[0] = 0.0f;
    standardAtOrigin = true;
}

void Triangle::becomeDegenerate(TriangleDefect why, bool frameless) {
    defect = why;
    degenerate = true;
    faceUsable = false;
    normal = Vector3(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; ++k) {
        frames[k] = AffineMatrix::identity();
        edgeUsable[k] = false;
    }
    if (frameless) {
        return;
    }
    // A standard copy and edge ends at the origin.
    resetStandardCopy();
    for (int k = 1; k < 3; ++k) {
        edgeLength[k] = 0.0f;
    }
}

bool Triangle::operator==(const Triangle& other) const {
    return vertices[0] == other.vertices[0] && vertices[1] == other.vertices[1] &&
           vertices[2] == other.vertices[2];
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

Vector3 Triangle::getStandardVertex(int j) const {
    if (!framed || j == 0) {
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    return j == 1 ? Vector3(s1x, 0.0f, s1z) : Vector3(edgeLength[0], 0.0f, 0.0f);
}

Triangle::SharedStandardCopy* Triangle::sharedStandardCopy() const {
    if (!framed) {
        return nullptr;
    }
    SharedStandardCopy* made = standard.load(std::memory_order_acquire);
    if (made != nullptr) {
        return made;
    }
    // The auxiliary triangle of frame 0 as the construction left it: built on the vertex
    // values (which gave it its normal), then moved into the frame, or on three points at
    // the origin.
    auto fresh = std::make_unique<SharedStandardCopy>();
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    if (standardAtOrigin) {
        fresh->copy.fill(origin, origin, origin, 0);
    } else {
        fresh->copy.fill(*vertices[0], *vertices[1], *vertices[2], 0);
        for (int j = 0; j < 3; ++j) {
            *fresh->copy.triangle.getVertex(j) = getStandardVertex(j);
        }
    }
    // Whichever thread made it first gives it to all.
    if (standard.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel)) {
        made = fresh.release();
    }
    return made;
}

const Triangle* Triangle::getStandardCopy() const {
    SharedStandardCopy* shared = sharedStandardCopy();
    return shared != nullptr ? &shared->copy.triangle : nullptr;
}

void Triangle::shareStandardCopyOf(const Triangle& other) {
    SharedStandardCopy* shared = other.sharedStandardCopy();
    if (shared != nullptr) {
        shared->shares.fetch_add(1, std::memory_order_relaxed);
    }
    releaseStandardCopy();
    standard.store(shared, std::memory_order_release);
}

void Triangle::releaseStandardCopy() {
    SharedStandardCopy* shared = standard.exchange(nullptr, std::memory_order_acq_rel);
    if (shared != nullptr && shared->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete shared;
    }
}

template <typename Visit>
void Triangle::forEachNeighbour(Visit&& visit) const {
    if (sharedNeighbours != nullptr) {
        sharedNeighbours->forEachNeighbour(sharedNumber, visit);
    }
    if (addedNeighbours) {
        for (Triangle* t : *addedNeighbours) {
            visit(t);
        }
    }
}

void Triangle::addNeighbour(Triangle* t) {
    bool known = false;
    forEachNeighbour([&](const Triangle* existing) { known = known || existing == t; });
    if (known) {
        return;
    }
    if (!addedNeighbours) {
        addedNeighbours = std::make_unique<std::vector<Triangle*>>();
    }
    addedNeighbours->push_back(t);
}

void Triangle::shareNeighbours(const SharedNeighbours* table, std::uint32_t number) {
    assert(table != nullptr && number < table->triangleCount());
    sharedNeighbours = table;
    sharedNumber = number;
}

std::vector<Triangle*> Triangle::getNeighbours() const {
    std::vector<Triangle*> all;
    forEachNeighbour([&](Triangle* t) { all.push_back(t); });
    return all;
}

bool Triangle::hasVertex(const Vector3& p) const {
    for (const Vector3* vertex : vertices) {
        if (vertex != nullptr && *vertex == p) {
            return true;
        }
    }
    return false;
}

bool Triangle::hasEdge(const Vector3& a, const Vector3& b) const {
    return hasVertex(a) && hasVertex(b);
}

Vector3 Triangle::vertexNormal(Vector3 direction, Vector3 p) const {
    return smoothedNormal(direction, p, p, false);
}

Vector3 Triangle::edgeNormal(Vector3 direction, Vector3 a, Vector3 b) const {
    return smoothedNormal(direction, a, b, true);
}

Vector3 Triangle::smoothedNormal(const Vector3& direction, const Vector3& a, const Vector3& b,
                                 bool wholeEdge) const {
    // The own normal always counts; a neighbour that meets the vertex (or the whole edge)
    // counts when its normal faces against direction (strictly: a dot product of 0 or
    // not-a-number does not count).
    Vector3 sum = normal;
    forEachNeighbour([&](const Triangle* t) {
        const bool meets = wholeEdge ? t->hasEdge(a, b) : t->hasVertex(a);
        if (meets && direction.dot(t->normal) < 0.0f) {
            sum += t->normal;
        }
    });
    // Normals that cancel out leave no direction; fall back on the own normal.
    sum.normalize();
    return sum.isFinite() ? sum : normal;
}

std::ostream& operator<<(std::ostream& out, const Triangle& t) {
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            out << ' ';
        }
        const Vector3* vertex = t.getVertex(i);
        if (vertex == nullptr) {
            out << "(none)";
        } else {
            out << '(' << *vertex << ')';
        }
    }
    return out;
}

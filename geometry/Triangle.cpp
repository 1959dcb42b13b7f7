#include "geometry/Triangle.h"

#include <cmath>
#include <ostream>

#include "geometry/GeometryConstants.h"
#include "math/MatrixStack.h"
#include "math/SoftwareMatrixStack.h"

// The vertex objects of an auxiliary triangle and the frameless triangle built on them,
// in the order that its frame computation needs: vertex 0 is the edge's start, vertex 2
// its end, vertex 1 the remaining vertex. The frame computation overwrites the vertex
// values with their coordinates in the frame. The triangle points into copies, so the
// holder is never copied or moved; it is shared through a pointer instead.
struct Triangle::StandardCopy {
    Vector3 copies[3];
    Triangle triangle;

    // Copies v0, v1, v2 and builds the auxiliary triangle of edge k on the copies: edge
    // k = 0 gives (C0, C1, C2), k = 1 (C0, C2, C1), k = 2 (C1, C0, C2).
    StandardCopy(const Vector3& v0, const Vector3& v1, const Vector3& v2, int k)
        : copies{v0, v1, v2},
          triangle(&copies[edgeStartVertex[k]], &copies[edgeThirdVertex[k]],
                   &copies[edgeEndVertex[k]], true) {}

    StandardCopy(const StandardCopy&) = delete;
    StandardCopy& operator=(const StandardCopy&) = delete;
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

}  // namespace

Triangle::Triangle() = default;

Triangle::Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless) {
    SoftwareMatrixStack stack;
    *this = Triangle(v0, v1, v2, frameless, stack);
}

Triangle::Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, MatrixStack& stack)
    : vertices{v0, v1, v2} {
    // Compute the unit normal from the vertex values, in this operand order.
    const Vector3 product = (*v1 - *v0).cross(*v2 - *v0);
    const float productLength = product.length();
    normal = product;
    normal.normalize();

    // Coincident, collinear or non-finite vertices give no usable normal.
    degenerate = !v0->isFinite() || !v1->isFinite() || !v2->isFinite() || !(productLength > 0.0f) ||
                 !std::isfinite(productLength) || !normal.isFinite();
    if (!degenerate && !frameless) {
        computeFrames(stack);
        degenerate = !framesAreUsable();
    }
    if (degenerate) {
        becomeDegenerate(frameless);
    }
}

void Triangle::computeFrames(MatrixStack& stack) {
    // Frames 2, 1, 0 in this order, each on fresh copies of the vertex values, so that the
    // caller's vertices are never written and the auxiliary triangle of frame 0 is the
    // one left in the standard copy.
    for (int k = 2; k >= 0; --k) {
        standardCopy = std::make_shared<StandardCopy>(*vertices[0], *vertices[1], *vertices[2], k);
        computeFrame(k, stack);
        Vector3* end = standardCopy->triangle.getVertex(2);
        if (k > 0) {
            edgeEnds[k] = std::make_shared<const Vector3>(*end);
        } else {
            // Edge end 0 is the standard copy's own vertex 2, sharing its lifetime.
            edgeEnds[0] = std::shared_ptr<const Vector3>(standardCopy, end);
        }
    }
}

void Triangle::computeFrame(int k, MatrixStack& stack) {
    Vector3& a0 = *standardCopy->triangle.getVertex(0);
    Vector3& a1 = *standardCopy->triangle.getVertex(1);
    Vector3& a2 = *standardCopy->triangle.getVertex(2);

    // The edge's start in world coordinates.
    const Vector3 start = a0;
    stack.push();

    // Take the other two vertices relative to the edge's start.
    a1 -= a0;
    a2 -= a0;
    a0 = Vector3(0.0f, 0.0f, 0.0f);

    // First rotation: turn the edge's direction onto +x. The comparisons are exact, so a
    // direction that is parallel to x only up to rounding turns about its short cross
    // product with x.
    const Vector3 plusX(1.0f, 0.0f, 0.0f);
    const Vector3 minusX(-1.0f, 0.0f, 0.0f);
    Vector3 direction = a2;
    direction.normalize();
    Vector3 axis1(0.0f, 1.0f, 0.0f);
    float angle1 = 0.0f;
    if (direction != plusX && direction != minusX) {
        axis1 = direction.cross(plusX);
        axis1.normalize();
        angle1 = std::acos(direction.dot(plusX)) * kDegreesPerRadian;
    } else if (direction == minusX) {
        angle1 = kHalfTurnDegrees;
    }
    stack.loadIdentity();
    stack.rotate(angle1, axis1.x, axis1.y, axis1.z);
    const Matrix4 rotation1 = stack.current();
    rotateInPlace(a1, rotation1);
    rotateInPlace(a2, rotation1);
    // The edge's end now lies on +x up to rounding; make that exact.
    a2.y = 0.0f;
    a2.z = 0.0f;

    // Second rotation: turn the remaining vertex about x into the xz plane at z >= 0.
    Vector3 projection = a1;
    projection.x = 0.0f;
    const float angle2 = std::acos(projection.z / projection.length()) * kDegreesPerRadian;
    const Vector3 axis2 = a1.y < 0.0f ? minusX : plusX;
    stack.loadIdentity();
    stack.rotate(angle2, axis2.x, axis2.y, axis2.z);
    rotateInPlace(a1, stack.current());
    a1.y = 0.0f;

    // The frame: world point p goes to R2(R1(p - start)).
    stack.loadIdentity();
    stack.rotate(angle2, axis2.x, axis2.y, axis2.z);
    stack.rotate(angle1, axis1.x, axis1.y, axis1.z);
    stack.translate(-start.x, -start.y, -start.z);
    frames[k] = stack.current();

    stack.pop();
}

bool Triangle::framesAreUsable() const {
    for (int k = 0; k < 3; ++k) {
        if (!frames[k].isFinite() || !edgeEnds[k]->isFinite() || !(edgeEnds[k]->x > 0.0f)) {
            return false;
        }
    }
    const Triangle& copy = standardCopy->triangle;
    for (int i = 0; i < 3; ++i) {
        if (!copy.getVertex(i)->isFinite()) {
            return false;
        }
    }
    return copy.getVertex(1)->z > 0.0f;
}

void Triangle::becomeDegenerate(bool frameless) {
    normal = Vector3(0.0f, 0.0f, 0.0f);
    for (Matrix4& frame : frames) {
        frame = Matrix4::identity();
    }
    if (frameless) {
        return;
    }
    // A standard copy and edge ends at the origin, so that nothing reads a null pointer.
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    standardCopy = std::make_shared<StandardCopy>(origin, origin, origin, 0);
    edgeEnds[0] = std::shared_ptr<const Vector3>(standardCopy, standardCopy->triangle.getVertex(2));
    edgeEnds[1] = std::make_shared<const Vector3>(origin);
    edgeEnds[2] = std::make_shared<const Vector3>(origin);
}

bool Triangle::operator==(const Triangle& other) const {
    return vertices[0] == other.vertices[0] && vertices[1] == other.vertices[1] &&
           vertices[2] == other.vertices[2];
}

Vector3* Triangle::getVertex(int index) const {
    return vertices[index];
}

Vector3 Triangle::getNormal() const {
    return normal;
}

const Matrix4* Triangle::getFrame(int k) const {
    return &frames[k];
}

Vector3 Triangle::getEdgeEnd(int k) const {
    return edgeEnds[k] ? *edgeEnds[k] : Vector3(0.0f, 0.0f, 0.0f);
}

const Triangle* Triangle::getStandardCopy() const {
    return standardCopy ? &standardCopy->triangle : nullptr;
}

bool Triangle::isDegenerate() const {
    return degenerate;
}

void Triangle::addNeighbour(Triangle* t) {
    for (const Triangle* existing : neighbours) {
        if (existing == t) {
            return;
        }
    }
    neighbours.push_back(t);
}

const std::vector<Triangle*>& Triangle::getNeighbours() const {
    return neighbours;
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
    for (const Triangle* t : neighbours) {
        const bool meets = wholeEdge ? t->hasEdge(a, b) : t->hasVertex(a);
        if (meets && direction.dot(t->normal) < 0.0f) {
            sum += t->normal;
        }
    }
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

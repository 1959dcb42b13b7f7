#include "geometry/Triangle.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "geometry/TriangleWholeFrames.h"
#include "geometry/UnitDirection.h"
#include "math/MatrixStack.h"
#include "math/SoftwareMatrixStack.h"

// A triangle's normal, its construction, copies and moves, and its printing. Its frames:
// TriangleFrames.cpp; its standard copy: TriangleStandardCopy.cpp; its neighbours and the
// normals smoothed over them: TriangleNeighbours.cpp.

using unitDirections::unitDirection;

namespace {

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

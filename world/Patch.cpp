#include "world/Patch.h"

#include <algorithm>
#include <cassert>

#include "geometry/Triangle.h"

namespace {

// Colour components are remainders modulo 256 scaled to [0, 1) (negative for a negative
// index); the alpha of every patch.
constexpr std::int32_t colourSteps = 256;
constexpr float colourScale = 1.0f / 256.0f;
constexpr float patchAlpha = 0.8f;

// k * c in 32-bit arithmetic that wraps instead of overflowing.
std::int32_t wrappingProduct(std::int32_t k, std::int32_t c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(c));
}

}  // namespace

// Set by installPainter, in the drawing library.
Patch::Painter Patch::painter = nullptr;

Patch::Patch(std::int32_t colourIndex) : colourIndex(colourIndex) {}

void Patch::draw(Vector3 lightVector, std::int32_t /*frameCount*/) {
    if (painter != nullptr) {
        painter(*this, lightVector);
    }
}

void Patch::addTriangle(Triangle* t) {
    // A triangle is held once; adding it again changes nothing.
    if (std::find(triangles.begin(), triangles.end(), t) != triangles.end()) {
        return;
    }
    addNewTriangle(t);
}

void Patch::reserveTriangles(std::size_t count) {
    triangles.reserve(count);
}

void Patch::addNewTriangle(Triangle* t) {
    // The first triangle replaces the corners (0, 0, 0) of construction.
    if (triangles.empty()) {
        boxMin = *t->getVertex(0);
        boxMax = *t->getVertex(0);
    }

    // Grow the box by each vertex, component by component.
    for (int j = 0; j < 3; ++j) {
        const Vector3& vertex = *t->getVertex(j);
        for (int i = 0; i < 3; ++i) {
            if (boxMin[i] > vertex[i]) {
                boxMin[i] = vertex[i];
            } else if (boxMax[i] < vertex[i]) {
                boxMax[i] = vertex[i];
            }
        }
    }

    triangles.push_back(t);

    // The display list of the old list no longer holds.
    displayList.reset();
}

std::int32_t Patch::triangleCount() const {
    return static_cast<std::int32_t>(triangles.size());
}

Triangle* Patch::getTriangle(int index) const {
    assert(index >= 0 && index < triangleCount());
    return triangles[static_cast<std::size_t>(index)];
}

std::array<float, 4> Patch::materialColour() const {
    // The remainder takes the sign of the dividend, as C++ % does.
    const std::int32_t c = colourIndex;
    return {static_cast<float>(c % colourSteps) * colourScale,
            static_cast<float>(wrappingProduct(3, c) % colourSteps) * colourScale,
            static_cast<float>(wrappingProduct(2, c) % colourSteps) * colourScale, patchAlpha};
}

bool Patch::boxReachable(Vector3 start, Vector3 end, float radius, float tolerance) const {
    // On each axis of motion, compare only the side of the box ahead of the motion with
    // the end point.
    for (int i = 0; i < 3; ++i) {
        if (start[i] < end[i]) {
            if (boxMin[i] - radius > end[i] + tolerance) {
                return false;
            }
        } else if (start[i] > end[i]) {
            if (boxMax[i] + radius < end[i] - tolerance) {
                return false;
            }
        }
    }
    return true;
}


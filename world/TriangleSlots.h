#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/Triangle.h"

// A fixed number of places for triangles in one allocation, each triangle built in its
// place once, by any thread. Every triangle has its address before it is built, so that
// neighbour lists can point to triangles that another thread is still building. Building
// two different places at the same time is safe; reading a place is safe once its
// triangle is built and the reader has synchronised with the builder.
class TriangleSlots {
  public:
    explicit TriangleSlots(std::size_t count);
    TriangleSlots(const TriangleSlots&) = delete;
    TriangleSlots& operator=(const TriangleSlots&) = delete;
    // Destroys the triangles that were built.
    ~TriangleSlots();

    std::size_t size() const { return count; }
    // The place of triangle i, built or not.
    Triangle* at(std::size_t i) const { return storage + i; }

    // Builds triangle i in its place on the given vertices, frames on the given stack.
    Triangle& build(std::size_t i, Vector3* v0, Vector3* v1, Vector3* v2, MatrixStack& stack);

  private:
    Triangle* storage = nullptr;
    std::size_t count = 0;
    // One byte per place, so that threads building neighbouring places write apart.
    std::vector<unsigned char> built;
};

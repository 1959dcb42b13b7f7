#include "world/TriangleSlots.h"

#include <new>

namespace {

// The collision search reads a triangle's frames one at a time, each a 64-byte matrix at
// the start of the triangle: with the places at multiples of 64 (as 320-byte triangles
// are, from an aligned start), each frame lies on one cache line instead of two.
constexpr std::align_val_t placeAlignment{64};

}  // namespace

TriangleSlots::TriangleSlots(std::size_t count)
    : storage(static_cast<Triangle*>(::operator new(count * sizeof(Triangle), placeAlignment))),
      count(count),
      built(count, 0) {}

TriangleSlots::~TriangleSlots() {
    for (std::size_t i = 0; i < count; ++i) {
        if (built[i] != 0) {
            std::destroy_at(storage + i);
        }
    }
    ::operator delete(storage, placeAlignment);
}

Triangle& TriangleSlots::build(std::size_t i, Vector3* v0, Vector3* v1, Vector3* v2,
                               MatrixStack& stack, const Triangle::FrameStoreBlock& block,
                               std::size_t place) {
    Triangle* t = std::construct_at(storage + i, v0, v1, v2, stack, block, place);
    built[i] = 1;
    return *t;
}

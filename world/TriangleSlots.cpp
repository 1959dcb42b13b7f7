#include "world/TriangleSlots.h"

#include <new>

namespace {

// The collision search reads the first three cache lines of a triangle (its frames,
// normal and standard-copy values): with the places at multiples of 64, as a triangle's
// alignment asks, they are three lines and not four.
constexpr std::align_val_t placeAlignment{alignof(Triangle)};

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
                               MatrixStack& stack) {
    Triangle* t = std::construct_at(storage + i, v0, v1, v2, false, stack);
    built[i] = 1;
    return *t;
}

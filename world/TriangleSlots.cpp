#include "world/TriangleSlots.h"

TriangleSlots::TriangleSlots(std::size_t count)
    : storage(std::allocator<Triangle>().allocate(count)), count(count), built(count, 0) {}

TriangleSlots::~TriangleSlots() {
    for (std::size_t i = 0; i < count; ++i) {
        if (built[i] != 0) {
            std::destroy_at(storage + i);
        }
    }
    std::allocator<Triangle>().deallocate(storage, count);
}

Triangle& TriangleSlots::build(std::size_t i, Vector3* v0, Vector3* v1, Vector3* v2,
                               MatrixStack& stack, const Triangle::FrameStoreBlock& block,
                               std::size_t place) {
    Triangle* t = std::construct_at(storage + i, v0, v1, v2, stack, block, place);
    built[i] = 1;
    return *t;
}

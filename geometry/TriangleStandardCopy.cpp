#include <memory>

#include "geometry/Triangle.h"
#include "geometry/TriangleStandardCopy.h"

// The standard copy of a triangle (its auxiliary triangle of frame 0), made on the first
// request and shared by the triangle's copies.

void Triangle::resetStandardCopy() {
    s1x = 0.0f;
    s1z = 0.0f;
    edgeLength[0] = 0.0f;
    standardAtOrigin = true;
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

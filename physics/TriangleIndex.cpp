#include "physics/TriangleIndex.h"

#include <algorithm>
#include <cassert>

#include "geometry/Triangle.h"
#include "physics/Prefetch.h"
#include "world/Patch.h"

namespace {

// How many triangles the patches hold in all.
std::size_t triangleCountOf(const Patch* patches, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t p = 0; p < count; ++p) {
        total += static_cast<std::size_t>(patches[p].triangleCount());
    }
    return total;
}

// The triangles of the patches one after the other, patch by patch in list order, for a
// reader that asks for each once, in this order.
struct PatchWalk {
    const Patch* patch;
    int next = 0;
    std::int32_t entry = 0;

    const Triangle& operator()([[maybe_unused]] std::int32_t i) {
        assert(i == entry++);
        while (next == patch->triangleCount()) {
            ++patch;
            next = 0;
        }
        return *patch->getTriangle(next++);
    }
};

}  // namespace

TriangleIndex::TriangleIndex(const Patch* patchList, std::size_t count)
    : listData(patchList),
      listSize(count),
      collisionGrid(static_cast<std::int32_t>(triangleCountOf(patchList, count)),
                    PatchWalk{patchList}),
      terrainBounds(TerrainBounds::of(patchList, count)) {
    // Reserved whole, as a growing list would for a moment hold both its old and new copy;
    // made after the grid, so that the grid's building needs no room beside them.
    records.reserve(triangleCountOf(patchList, count));
    for (std::size_t p = 0; p < count; ++p) {
        for (int i = 0; i < patchList[p].triangleCount(); ++i) {
            records.push_back(TriangleRecord::of(*patchList[p].getTriangle(i)));
        }
    }
    // Built from one array of triangles in its order, as a loaded terrain is, a triangle's
    // place follows from its entry's number without reading its record. The addresses are
    // compared as numbers: the triangles may lie in allocations of their own.
    const auto addressOf = [](const Triangle* t) { return reinterpret_cast<std::uintptr_t>(t); };
    const bool inOneArray = !records.empty() && [&] {
        const std::uintptr_t first = addressOf(records.front().triangle);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (addressOf(records[i].triangle) != first + i * sizeof(Triangle)) {
                return false;
            }
        }
        return true;
    }();
    if (inOneArray) {
        firstAddress = addressOf(records.front().triangle);
        triangleStride = sizeof(Triangle);
    }
    patchStart.reserve(count + 1);
    patchStart.push_back(0);
    for (std::size_t p = 0; p < count; ++p) {
        patchStart.push_back(patchStart.back() + patchList[p].triangleCount());
    }
}

TriangleIndex::TriangleIndex(const std::vector<Patch>& patchList)
    : TriangleIndex(patchList.data(), patchList.size()) {}

bool TriangleIndex::builtFor(const std::vector<Patch>& patchList) const {
    return patchList.data() == listData && patchList.size() == listSize;
}

std::int32_t TriangleIndex::patchOf(std::int32_t i) const {
    assert(i >= 0 && static_cast<std::size_t>(i) < records.size());
    // The last patch that starts at or before i; empty patches start where the next does.
    const auto after = std::upper_bound(patchStart.begin(), patchStart.end(), i);
    return static_cast<std::int32_t>(after - patchStart.begin()) - 1;
}

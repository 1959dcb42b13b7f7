#include "physics/SweepIndex.h"

#include "geometry/Triangle.h"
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

// Every triangle of the patches, patch by patch in list order.
std::vector<const Triangle*> trianglesOf(const Patch* patches, std::size_t count) {
    std::vector<const Triangle*> triangles;
    triangles.reserve(triangleCountOf(patches, count));
    for (std::size_t p = 0; p < count; ++p) {
        for (int i = 0; i < patches[p].triangleCount(); ++i) {
            triangles.push_back(patches[p].getTriangle(i));
        }
    }
    return triangles;
}

}  // namespace

SweepIndex::SweepIndex(const Patch* patchList, std::size_t count)
    : listData(patchList),
      listSize(count),
      changeCount(Patch::changeCount()),
      collisionGrid(trianglesOf(patchList, count)) {
    // Reserved whole, as a growing list would for a moment hold both its old and new copy.
    entries.reserve(triangleCountOf(patchList, count));
    for (std::size_t p = 0; p < count; ++p) {
        for (int i = 0; i < patchList[p].triangleCount(); ++i) {
            const Triangle* t = patchList[p].getTriangle(i);
            entries.push_back({ContactData::of(*t), static_cast<std::int32_t>(p), t});
        }
    }
}

SweepIndex::SweepIndex(const std::vector<Patch>& patchList)
    : SweepIndex(patchList.data(), patchList.size()) {}

bool SweepIndex::builtFor(const std::vector<Patch>& patchList) const {
    return patchList.data() == listData && patchList.size() == listSize &&
           Patch::changeCount() == changeCount;
}

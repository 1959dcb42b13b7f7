#include "physics/SweepIndex.h"

#include "geometry/Triangle.h"
#include "world/Patch.h"

namespace {

// Every triangle of the patches, patch by patch in list order.
std::vector<const Triangle*> trianglesOf(const Patch* patches, std::size_t count) {
    std::vector<const Triangle*> triangles;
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

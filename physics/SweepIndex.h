#pragma once

#include <cstdint>
#include <vector>

#include "physics/CollisionGrid.h"
#include "physics/ContactData.h"

class Patch;
class Triangle;

// What the collision search reads of a list of patches, laid out for it: every triangle of
// every patch, patch by patch in list order and within a patch in the patch's order, with
// the record of what its contact tests read, and one collision grid over all of them.
// Numbered so, the grid's candidates come in the order in which the plain scan of the list
// meets them; a triangle in two patches has an entry for each.
//
// Built once from patches whose triangles no longer change; it points to the triangles
// (which the patches do not own either) but not into the patches, so it serves any copy
// of the list. builtFor tells whether a list is still the one it was built from.
class SweepIndex {
    // Each triangle's record together with its patch and the triangle itself, so that a
    // search finds all it reads of a candidate in one place.
    struct Entry {
        ContactData record;
        std::int32_t patch;
        const Triangle* triangle;
    };

  public:
    SweepIndex(const Patch* patches, std::size_t count);
    explicit SweepIndex(const std::vector<Patch>& patches);

    // True when the list is at the same place, of the same length, and no patch anywhere
    // has changed since the index was built.
    bool builtFor(const std::vector<Patch>& patches) const;

    // The patch, as its place in the list, the triangle and its record of entry i.
    std::int32_t patchOf(std::int32_t i) const { return entry(i).patch; }
    const Triangle& triangle(std::int32_t i) const { return *entry(i).triangle; }
    const ContactData& record(std::int32_t i) const { return entry(i).record; }
    // Where entry i lies and its size, for a caller that wants it fetched ahead.
    const void* address(std::int32_t i) const { return &entry(i); }
    static constexpr std::size_t entrySize() { return sizeof(Entry); }

    const CollisionGrid& grid() const { return collisionGrid; }

  private:
    const Patch* listData;
    std::size_t listSize;
    std::uint64_t changeCount;

    const Entry& entry(std::int32_t i) const { return entries[static_cast<std::size_t>(i)]; }

    std::vector<Entry> entries;
    CollisionGrid collisionGrid;
};

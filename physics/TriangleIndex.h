#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/CollisionGrid.h"
#include "physics/Prefetch.h"
#include "physics/TerrainBounds.h"
#include "physics/TriangleRecord.h"

class Patch;
class Triangle;

// What the collision search reads of a list of patches, laid out for it: every triangle of
// every patch (an entry), patch by patch in list order and within a patch in the patch's
// order, with the record of what its contact tests read, and one collision grid over all
// of them.
// Numbered so, the grid's candidates come in the order in which the plain scan of the list
// meets them; a triangle in two patches has an entry for each.
//
// Built once from patches whose triangles no longer change, by the owner of the patch list
// (the terrain), which builds it anew whenever it changes the list; it points to the
// triangles (which the patches do not own either) but not into the patches. The design of
// the search and why it gives the plain scan's results: docs/collision-search.md.
class TriangleIndex {
  public:
    TriangleIndex(const Patch* patches, std::size_t count);
    explicit TriangleIndex(const std::vector<Patch>& patches);

    // True when the list is at the same place and of the same length as the one the index
    // was built from: the list itself, as long as its owner keeps the index (it builds a
    // new one whenever it changes the list).
    bool builtFor(const std::vector<Patch>& patches) const;

    // The patch, as its place in the list, of entry i, and the first entry after patch p:
    // each patch's entries lie side by side, so a caller that walks the entries in order
    // asks for a patch only when it passes the end of the last one.
    std::int32_t patchOf(std::int32_t i) const;
    std::size_t patchCount() const { return patchStart.size() - 1; }
    std::int32_t patchEnd(std::int32_t p) const {
        return patchStart[static_cast<std::size_t>(p) + 1];
    }
    // The record of entry i, and its triangle.
    const TriangleRecord& record(std::int32_t i) const {
        return records[static_cast<std::size_t>(i)];
    }
    const Triangle& triangle(std::int32_t i) const { return *record(i).triangle; }
    // Where the record of entry i and what the tests read of its triangle lie, and their
    // sizes, for a caller that wants them fetched ahead.
    const void* recordAddress(std::int32_t i) const { return &record(i); }
    static constexpr std::size_t recordSize() { return sizeof(TriangleRecord); }
    // (Without reading the record when the triangles lie side by side: the address is
    // worked out as a number, never by pointer arithmetic, which would cross from one
    // allocation into another where the triangles are not one array.)
    const void* triangleAddress(std::int32_t i) const {
        return firstAddress != 0
                   ? reinterpret_cast<const void*>(firstAddress +
                                                   static_cast<std::uintptr_t>(i) * triangleStride)
                   : record(i).triangle;
    }
    // A triangle's frames, normal and standard-copy values: its first three cache lines.
    static constexpr std::size_t triangleSize() { return 3 * cacheLine; }

    const CollisionGrid& grid() const { return collisionGrid; }
    // The box of the patches it was built from, kept so that the engine need not walk
    // them each step to learn it: what TerrainBounds::of gives for the list.
    const TerrainBounds& bounds() const { return terrainBounds; }

    // The bytes of the entries' records and frames that a search reads from: when they
    // are more than a processor's cache keeps between one query and the next, the searches
    // of many queries read them mostly from memory, unless queries near one another come
    // one after another (PhysicsEngine::sweepOrder).
    std::size_t searchBytes() const { return records.size() * (recordSize() + triangleSize()); }

  private:
    const Patch* listData;
    std::size_t listSize;

    // Entry i's record; patch p's entries from patchStart[p] up to patchStart[p + 1].
    std::vector<TriangleRecord> records;
    std::vector<std::int32_t> patchStart;
    // The address of entry 0's triangle when entry i's lies i triangles after it, as in
    // one array, else 0 (a triangle in two patches, or patches of their own arrays); the
    // step between them.
    std::uintptr_t firstAddress = 0;
    std::uintptr_t triangleStride = 0;
    CollisionGrid collisionGrid;
    TerrainBounds terrainBounds;
};

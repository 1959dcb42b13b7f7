#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/SharedNeighbours.h"

struct MeshRecord;

// The triangles of a mesh grouped by vertex value, for linking them all at once, as the
// table of neighbours that they share (SharedNeighbours): the triangle of record i is
// numbered i, and each exact vertex value (Vector3's ==) lists the triangles that have it,
// ascending and each once.
//
// Why this gives the neighbour lists of linking one triangle after the other in file
// order: when t comes, it gets its earlier neighbours in the order in which they came;
// after that each later neighbour appends itself to t's list when it comes. So t's list
// is every other triangle that has one of t's vertex values, in ascending order.
class CornerGroups {
  public:
    explicit CornerGroups(const std::vector<MeshRecord>& records);

    // The groups, handed over to be shared by the triangles as their neighbours; the
    // groups are left empty.
    std::unique_ptr<SharedNeighbours> share();

  private:
    // No group; also larger than any triangle number (there are fewer than noGroup / 3).
    static constexpr std::uint32_t noGroup = SharedNeighbours::noGroup;

    // The group of each corner, three per triangle in the order q, p, r of its record;
    // noGroup for a corner with a not-a-number component, which matches nothing.
    std::vector<std::uint32_t> groupOfCorner;
    // Group g holds members[groupStart[g] .. groupStart[g + 1]).
    std::vector<std::uint32_t> groupStart;
    std::vector<std::uint32_t> members;
};

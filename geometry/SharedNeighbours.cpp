/*
 * Takes over the neighbour tables by move, checks their shape and turns triangle numbers into
 * addresses.
 */
#include "geometry/SharedNeighbours.h"

#include <cassert>
#include <utility>

#include "geometry/Triangle.h"

SharedNeighbours::SharedNeighbours(std::vector<std::uint32_t> groupOfCorner,
                                   std::vector<std::uint32_t> groupStart,
                                   std::vector<std::uint32_t> members)
    : groupOfCorner(std::move(groupOfCorner)),
      groupStart(std::move(groupStart)),
      members(std::move(members)) {
    // Without this-> the names would mean the parameters, already moved from.
    assert(this->groupOfCorner.size() % 3 == 0);
    assert(!this->groupStart.empty() && this->groupStart.back() == this->members.size());
}

Triangle* SharedNeighbours::triangle(std::uint32_t i) const {
    // The step needs Triangle's size, so its full definition is included here.
    return triangles + i;
}

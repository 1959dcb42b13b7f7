#pragma once

#include <array>

namespace trundleball {

// Where a sweep first touches the terrain: t is the fraction of the way from start to end
// (from 0 to 1), normal the unit normal of the contact, pointing away from the ground. A
// sweep that touches nothing gives t = 1 and the normal (0, 1, 0).
struct Contact {
    float t;
    std::array<float, 3> normal;
};

}  // namespace trundleball

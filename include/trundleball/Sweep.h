#pragma once

#include <array>

namespace trundleball {

// One swept ball: its centre moves in a straight line from start to end, and the ball has
// the given radius. Every number must be finite and the radius not negative (-0 is allowed).
struct Sweep {
    std::array<float, 3> start;
    std::array<float, 3> end;
    float radius;
};

}  // namespace trundleball

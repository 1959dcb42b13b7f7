#pragma once

#include <cstdint>

#include "math/Vector3.h"

// One swept ball: its centre moves from start to end.
struct Sweep {
    Vector3 start;
    Vector3 end;
    float radius;
};

// What the collision search answers for a sweep: the earliest contact time (1 for none)
// and normal, as PhysicsEngine::earliestContact gives them, and how many triangles it ran
// the contact tests on.
struct SweepAnswer {
    float t;
    Vector3 normal;
    std::uint64_t trianglesTested;
};

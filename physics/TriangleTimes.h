#pragma once

#include "physics/PhysicsConstants.h"

// The times that the seven tests of one triangle report, in the order the search takes
// them: face, vertices 0 to 2, edges 0 to 2. All 1 for a triangle that takes part in no
// test.
struct TriangleTimes {
    float face = noContact;
    float vertex[3] = {noContact, noContact, noContact};
    float edge[3] = {noContact, noContact, noContact};
};

#pragma once

#include <algorithm>
#include <iterator>

#include "physics/PhysicsConstants.h"

// The times that the seven tests of one triangle report, in the order the search takes
// them: face, vertices 0 to 2, edges 0 to 2. All 1 for a triangle that takes part in no
// test.
struct TriangleTimes {
    float face = noContact;
    float vertex[3] = {noContact, noContact, noContact};
    float edge[3] = {noContact, noContact, noContact};

    // The earliest of the seven.
    float earliest() const {
        return std::min({face, vertex[0], vertex[1], vertex[2], edge[0], edge[1], edge[2]});
    }
    // Whether one of them lies in [from, to).
    bool anyIn(double from, double to) const {
        const float all[7] = {face, vertex[0], vertex[1], vertex[2], edge[0], edge[1], edge[2]};
        return std::any_of(std::begin(all), std::end(all), [&](float t) {
            return t < noContact && static_cast<double>(t) >= from && static_cast<double>(t) < to;
        });
    }
};

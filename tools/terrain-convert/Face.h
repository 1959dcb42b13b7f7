#pragma once

#include <ostream>

#include "math/Vector3.h"

// One triangle of a terrain as the loader builds it: V0, V1, V2, the face pointing along
// (V1 - V0) x (V2 - V0). In the mesh file it is the record V1 V0 V2.
struct Face {
    Vector3 v0;
    Vector3 v1;
    Vector3 v2;
};

inline std::ostream& operator<<(std::ostream& out, const Face& f) {
    return out << "Face(" << f.v0 << " | " << f.v1 << " | " << f.v2 << ")";
}

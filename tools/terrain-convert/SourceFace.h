#pragma once

#include <ostream>

// A corner as the converter works it out: in double, from the source's own numbers and
// every move applied, before the one rounding to float that the mesh file takes. Real
// elevation data lies millions of metres from its origin, where a float keeps only every
// half metre: rounding there first and moving afterwards would lose what the source holds.
struct Point3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    bool operator==(const Point3d&) const = default;
};

// One triangle of a terrain in double: V0, V1, V2, the face pointing along
// (V1 - V0) x (V2 - V0), as Face holds it once rounded.
struct SourceFace {
    Point3d v0;
    Point3d v1;
    Point3d v2;
};

inline std::ostream& operator<<(std::ostream& out, const Point3d& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

inline std::ostream& operator<<(std::ostream& out, const SourceFace& f) {
    return out << "SourceFace(" << f.v0 << " | " << f.v1 << " | " << f.v2 << ")";
}

#pragma once

#include <cstdint>
#include <string>

// What terrain-gen is asked to write.
struct Options {
    std::string shape = "rolling";
    long long triangles = 4900;
    std::uint64_t seed = 1;
    double amplitude = 1.0;
    double halfWidth = 22.5;
    int columns = 0;  // quads along x; with rows, instead of the triangle count
    int rows = 0;     // quads along z
    // Added to every x and z before it is written; the heights are those of the terrain
    // at its own place.
    double offsetX = 0.0;
    double offsetZ = 0.0;
    std::string output;
};

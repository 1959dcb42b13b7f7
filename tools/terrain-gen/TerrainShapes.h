#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "TerrainGenOptions.h"

// A deterministic pseudo-random number in [0, 1) for the grid point (i, j) and one of
// several independent streams, whatever the order in which points are visited.
double unitRandom(std::uint64_t seed, std::uint64_t stream, std::int64_t i, std::int64_t j);

// What a height function sees of one grid point.
struct GridPoint {
    double x;
    double z;
    int i;  // column of grid points, from 0
    int j;  // row of grid points, from 0
};

// The settings every shape may read.
struct ShapeContext {
    const Options& options;
    double phase[4];  // phases of the rolling hills, from the seed
};

using HeightFunction = std::function<double(const GridPoint&, const ShapeContext&)>;

// The shapes, by name, each with its description and its height over the grid point.
const std::map<std::string, std::pair<std::string, HeightFunction>>& shapes();

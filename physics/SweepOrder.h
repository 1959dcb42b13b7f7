#pragma once

#include <cstddef>
#include <vector>

#include "physics/Sweep.h"

class CollisionGrid;

// The sweeps' places in an order by where they pass over the grid: sweeps near one another
// come one after another, so that their searches find the data of the triangles near them
// in the cache. Each search depends on its own sweep alone, so the order changes no answer.
std::vector<std::size_t> sweepsByPlace(const CollisionGrid& grid, const std::vector<Sweep>& sweeps);

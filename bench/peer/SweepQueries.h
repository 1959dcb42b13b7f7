#pragma once

#include <cstdint>
#include <vector>

#include "physics/Sweep.h"

class PhysicsEngine;
class Terrain;

// The radius of every query, the ball's.
inline constexpr float queryRadius = 0.1f;

// Long sweeps: from 0.2 to 1 above where the ball would rest, 1 to 2 units long,
// downward in a random direction, ending below the terrain's surface. The contact search
// of a ball that would pass through the terrain if nothing stopped it.
std::vector<Sweep> longSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                              std::uint32_t seed);

// Short sweeps: the chord of one 1/60 s step of a ball falling at 2 to 6 units per second
// (and drifting sideways up to 1), starting from its resting height to 0.3 above it.
std::vector<Sweep> shortSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                               std::uint32_t seed);

// The sets on which the search is held against the best bounding-volume trees:
//
// Drops: from 0.2 to 1 above where the ball would rest, 1 to 4 units long, downward at most
// about 30 degrees from the vertical, ending below the surface.
std::vector<Sweep> drops(PhysicsEngine& engine, const Terrain& terrain, int count,
                         std::uint32_t seed);

// Reaching sweeps: from 0.2 to 2 above where the ball would rest, 5 to 30 units long, in a
// random direction across x and z and 5 to 40 degrees below the horizontal, ending below
// the surface inside the terrain's box: a ball thrown far over the ground, grazing it on
// the way.
std::vector<Sweep> reachingSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                                  std::uint32_t seed);

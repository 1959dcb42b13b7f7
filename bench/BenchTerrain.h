#pragma once

#include <memory>
#include <vector>

#include "math/Vector3.h"
#include "world/MeshFile.h"

class Patch;
class PhysicsEngine;
class Terrain;

// The default terrain of data/testfile.txt, read once and shared by the benchmarks.
const std::vector<MeshRecord>& defaultTerrainRecords();
const Terrain& defaultTerrain();

// Where a ball of radius 0.1 resting on the default terrain at (x, z) has its centre:
// found by sweeping straight down from high above.
Vector3 restingPoint(PhysicsEngine& engine, float x, float z);

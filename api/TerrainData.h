#pragma once

#include <memory>

#include "physics/PhysicsEngine.h"
#include "physics/TriangleIndex.h"
#include "trundleball/LoadWarnings.h"
#include "trundleball/Terrain.h"
#include "world/Terrain.h"

// What a public terrain stands for: the program's terrain, its search index, the engine
// that every sweep and ball copies (handed the index, its drops unseeded), and the
// warnings. Never changed once made, so that threads may read it at once.
namespace trundleball::detail {

struct TerrainData {
    std::unique_ptr<const ::Terrain> terrain;
    std::shared_ptr<const TriangleIndex> index;
    PhysicsEngine engine;
    LoadWarnings warnings;
};

}  // namespace trundleball::detail

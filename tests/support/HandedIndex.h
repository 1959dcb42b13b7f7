#pragma once

#include <memory>
#include <vector>

#include "physics/PhysicsEngine.h"
#include "physics/TriangleIndex.h"
#include "world/Patch.h"

// Builds the index of a patch list that a test made itself and hands it to the engine, as a
// terrain hands its own: the test keeps what this returns for as long as the engine is to
// search the list by it (the engine does not keep it alive), and must not change the list
// meanwhile.
inline std::shared_ptr<const TriangleIndex> handIndex(PhysicsEngine& engine,
                                                      const std::vector<Patch>& patches) {
    auto index = std::make_shared<const TriangleIndex>(patches);
    engine.searchWith(index);
    return index;
}

#pragma once

#include "LibrarySweep.h"

class Terrain;

// The ray-tracing library's two answers to a query, as the pace benchmark times them
// (EmbreeTerrain): its tree with our contact tests of each triangle for the swept ball,
// and its own rays, the ball's centre alone. Both empty where the benchmarks are built
// without that library, so that they time our search alone.
struct EmbreePeers {
    SweepFunction sweep;
    SweepFunction ray;
};

// The terrain loaded into the library, for balls of at most the radius (world units).
EmbreePeers embreePeers(const Terrain& terrain, float radius);

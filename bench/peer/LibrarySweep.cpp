// The library's sweep where the benchmarks are built with the library.

#include "LibrarySweep.h"

#include <memory>

#include "BulletTerrain.h"
#include "SweepQueries.h"

SweepFunction librarySweep(const Terrain& terrain) {
    // Shared, since the function is copied and every copy sweeps the same loaded mesh.
    const auto peer = std::make_shared<BulletTerrain>(terrain);
    return [peer](const Sweep& q, Vector3& normal) {
        return peer->sweep(q.start, q.end, q.radius, normal);
    };
}

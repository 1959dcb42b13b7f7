// The ray-tracing library's peers where the benchmarks are built with the library.

#include <memory>

#include "EmbreePeers.h"
#include "EmbreeTerrain.h"
#include "physics/Sweep.h"

EmbreePeers embreePeers(const Terrain& terrain, float radius) {
    // Shared, since the functions are copied and every copy asks the same loaded scenes.
    const auto peer = std::make_shared<const EmbreeTerrain>(terrain, radius);
    return {
        [peer](const Sweep& q, Vector3& normal) {
            return peer->sweep(q.start, q.end, q.radius, normal);
        },
        [peer](const Sweep& q, Vector3& normal) { return peer->ray(q.start, q.end, normal); },
    };
}

// The ray-tracing library's peers where the benchmarks are built without the library: none.

#include "EmbreePeers.h"

EmbreePeers embreePeers(const Terrain&, float) {
    return {};
}

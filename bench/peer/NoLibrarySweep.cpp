// The library's sweep where the benchmarks are built without the library: none.

#include "LibrarySweep.h"

SweepFunction librarySweep(const Terrain&) {
    return {};
}

// A worker thread whose allocation fails while it builds a patch: the terrain's
// construction throws that failure on the calling thread, instead of giving a terrain
// whose triangles of that patch were never built.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "math/Vector3.h"
#include "support/WorkerAllocationFault.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

// A grid of cells x cells quads, two records each: many patches, so that every worker
// takes some while the calling thread is still sharing out the corners.
std::vector<MeshRecord> gridRecords(int cells) {
    std::vector<MeshRecord> records;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const auto at = [](int a, int b) {
                return Vector3{static_cast<float>(a), 0.25f * static_cast<float>((a * b) % 3),
                               static_cast<float>(b)};
            };
            records.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
            records.push_back({at(i + 1, j + 1), at(i, j + 1), at(i + 1, j)});
        }
    }
    return records;
}

TEST(TerrainBuildFailure, AWorkersFailedAllocationIsThrownByTheConstruction) {
    const std::vector<MeshRecord> records = gridRecords(150);  // 45,000 triangles, 129 patches
    for (const std::size_t threads : {2u, 4u, 8u}) {
        // On a busy machine the calling thread may build every patch before a worker
        // runs: then nothing failed, and the construction is tried again.
        constexpr int attempts = 20;
        bool workerFailed = false;
        for (int attempt = 0; attempt < attempts && !workerFailed; ++attempt) {
            bool threw = false;
            {
                const WorkerAllocationFault fault;
                try {
                    const Terrain terrain(records, {}, threads);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
            }
            workerFailed = WorkerAllocationFault::refused() > 0;
            EXPECT_EQ(threw, workerFailed) << threads << " threads";
        }
        EXPECT_TRUE(workerFailed) << threads << " threads: no worker ran in " << attempts
                                  << " constructions";
    }
    // Unarmed, the same terrain builds.
    EXPECT_EQ(Terrain(records, {}, 4).triangleCount(), records.size());
}

}  // namespace

// The bytes a triangle takes: of the terrain alone (its triangles, vertices, patches and
// neighbour table) and with the collision search's data (records and grid) built beside
// it, as a run holds them, on rolling ground of 4,900, 490,000 and 2,000,000 triangles.
// The two larger terrains are written by terrain-gen on first use (175 MB for the largest)
// and kept beside the other benchmark terrains.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "physics/PhysicsEngine.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

// In use: the small blocks of the arenas and the large ones mapped on their own.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The rolling ground of count triangles, written by terrain-gen if it is not there yet.
std::string rollingTerrain(long count) {
    const std::string path =
        std::string(TRUNDLEBALL_BENCH_TERRAINS) + "/rolling" + std::to_string(count) + ".txt";
    if (!std::filesystem::exists(path)) {
        const std::string command = std::string(TRUNDLEBALL_TERRAIN_GEN) + " --triangles " +
                                    std::to_string(count) + " -o " + path + ".part && mv " + path +
                                    ".part " + path;
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    return path;
}

void BM_BytesPerTriangle(benchmark::State& state) {
    const long count = state.range(0);
    const std::string path = rollingTerrain(count);
    if (path.empty()) {
        state.SkipWithError("terrain-gen could not write the terrain");
        return;
    }
    const std::vector<MeshRecord> records = readMeshFile(path, RecordCount::atLeastOne);
    std::size_t terrainBytes = 0;
    std::size_t searchBytes = 0;
    double loadSeconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        const Terrain terrain(records);
        loadSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        terrainBytes = heapInUse() - before;
        terrain.triangleIndex();
        searchBytes = heapInUse() - before - terrainBytes;
        benchmark::DoNotOptimize(terrain.triangleCount());
    }
    const auto perTriangle = [count](std::size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(count);
    };
    state.counters["terrainBytesPerTriangle"] = perTriangle(terrainBytes);
    state.counters["searchBytesPerTriangle"] = perTriangle(searchBytes);
    state.counters["bytesPerTriangle"] = perTriangle(terrainBytes + searchBytes);
    state.counters["buildSeconds"] = loadSeconds;
}
BENCHMARK(BM_BytesPerTriangle)
    ->Arg(4900)
    ->Arg(490000)
    ->Arg(2000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

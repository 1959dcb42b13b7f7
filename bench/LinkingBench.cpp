// Building the default terrain from its records: the loader's neighbours, shared through
// groups of corners, against the plain scan of every earlier triangle; and the loader on
// meshes whose triangles share one corner in great numbers (a fan, a repeated triangle)
// beside a rolling terrain of as many triangles, with the heap each takes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "geometry/Triangle.h"
#include "support/HostileMeshes.h"
#include "world/NeighbourIndex.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

// The plain way, one record after the other on one thread.
void BM_BuildTerrain_OneThread(benchmark::State& state) {
    const std::vector<MeshRecord>& records = defaultTerrainRecords();
    for (auto _ : state) {
        Terrain terrain(records, {}, 1);
        benchmark::DoNotOptimize(terrain.triangleCount());
    }
}
BENCHMARK(BM_BuildTerrain_OneThread)->Unit(benchmark::kMillisecond);

// The loader's way: the triangles on worker threads (as many as the loader picks). The
// destruction of the terrain is timed as well, since a program pays for it too.
void BM_BuildTerrain_Threads(benchmark::State& state) {
    const std::vector<MeshRecord>& records = defaultTerrainRecords();
    std::size_t threads = 0;
    for (auto _ : state) {
        Terrain terrain(records);
        threads = terrain.buildThreads();
        benchmark::DoNotOptimize(terrain.triangleCount());
    }
    state.counters["threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_BuildTerrain_Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same construction (triangles with their frames, patches of 350) with the plain scan.
void BM_BuildTerrain_QuadraticScan(benchmark::State& state) {
    const std::vector<MeshRecord>& records = defaultTerrainRecords();
    for (auto _ : state) {
        std::deque<Vector3> vertices;
        std::deque<Triangle> triangles;
        std::vector<Triangle*> list;
        std::vector<Patch> patches;
        for (std::size_t n = 0; n < records.size(); ++n) {
            if (n % Terrain::trianglesPerPatch == 0) {
                patches.emplace_back(Terrain::colourIndexStep *
                                     static_cast<int>(patches.size() + 1));
            }
            Vector3* a = &vertices.emplace_back(records[n].r);
            Vector3* b = &vertices.emplace_back(records[n].p);
            Vector3* c = &vertices.emplace_back(records[n].q);
            Triangle* t = &triangles.emplace_back(c, b, a, false);
            list.push_back(t);
            linkNeighboursByScan(list, t);
            patches.back().addTriangle(t);
        }
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_BuildTerrain_QuadraticScan)->Unit(benchmark::kMillisecond);

// The linking alone, on fresh copies of the terrain's unlinked triangles (a copy of a
// triangle has a neighbour list of its own): the hash index against the plain scan.
const std::deque<Triangle>& unlinkedTriangles() {
    static const std::deque<Triangle> triangles = [] {
        static std::deque<Vector3> vertices;
        std::deque<Triangle> built;
        for (const MeshRecord& record : defaultTerrainRecords()) {
            Vector3* a = &vertices.emplace_back(record.r);
            Vector3* b = &vertices.emplace_back(record.p);
            Vector3* c = &vertices.emplace_back(record.q);
            built.emplace_back(c, b, a, false);
        }
        return built;
    }();
    return triangles;
}

template <typename Link>
void linkAll(benchmark::State& state, Link link) {
    for (auto _ : state) {
        state.PauseTiming();
        std::deque<Triangle> triangles = unlinkedTriangles();
        std::vector<Triangle*> list;
        list.reserve(triangles.size());
        state.ResumeTiming();
        for (Triangle& t : triangles) {
            list.push_back(&t);
            link(list, &t);
        }
        benchmark::DoNotOptimize(list.back()->getNeighbours().size());
    }
}

void BM_LinkOnly_HashIndex(benchmark::State& state) {
    NeighbourIndex index;
    linkAll(state, [&index](const std::vector<Triangle*>& list, Triangle* t) {
        if (list.size() == 1) {
            index = NeighbourIndex();
        }
        index.link(t);
    });
}
BENCHMARK(BM_LinkOnly_HashIndex)->Unit(benchmark::kMillisecond);

void BM_LinkOnly_QuadraticScan(benchmark::State& state) {
    linkAll(state,
            [](const std::vector<Triangle*>& list, Triangle* t) { linkNeighboursByScan(list, t); });
}
BENCHMARK(BM_LinkOnly_QuadraticScan)->Unit(benchmark::kMillisecond);

// The loader on count triangles of a shape (0 rolling, 1 a fan, 2 a repeated triangle),
// with the bytes of heap the terrain takes per triangle.
void BM_BuildTerrain_Shape(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(1));
    std::vector<MeshRecord> records;
    switch (state.range(0)) {
        case 0:
            records = readMeshFile(std::string(TRUNDLEBALL_BENCH_TERRAINS) + "/rolling" +
                                       std::to_string(count) + ".txt",
                                   RecordCount::atLeastOne);
            break;
        case 1:
            records = fanRecords(count);
            break;
        default:
            records = repeatedRecords(count);
            break;
    }
    // In use: the small blocks of the arenas and the large ones mapped on their own.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        Terrain terrain(records);
        heap = heapInUse() - before;
        benchmark::DoNotOptimize(terrain.triangleCount());
    }
    state.SetLabel(state.range(0) == 0 ? "rolling" : state.range(0) == 1 ? "fan" : "repeated");
    state.counters["heapBytesPerTriangle"] = static_cast<double>(heap) / static_cast<double>(count);
}
BENCHMARK(BM_BuildTerrain_Shape)
    ->ArgsProduct({{0, 1, 2}, {19600, 196000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading the file alone, for scale.
void BM_ReadMeshFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMeshFile(
            std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile));
    }
}
BENCHMARK(BM_ReadMeshFile)->Unit(benchmark::kMillisecond);

// The floor that the reader is measured against: the same numbers extracted from a stream
// one float at a time, with no checks and no records.
void BM_ReadMeshFile_BareStream(benchmark::State& state) {
    constexpr int numbers = 4900 * 9;
    for (auto _ : state) {
        std::ifstream file(std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt");
        std::vector<float> values(numbers);
        for (float& value : values) {
            file >> value;
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_ReadMeshFile_BareStream)->Unit(benchmark::kMillisecond);

}  // namespace

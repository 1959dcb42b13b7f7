// The sweep mode end to end, in-process: lines of text in, rows of text out, on the default
// terrain and on one of 49,000 triangles, with 1, 2, 4, 8 and every usable thread
// (--threads), in lines per second; and, for the floor, merely reading the same lines.
// (--threads 1 answers on the calling thread alone, the way of one thread.)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DropLines.h"
#include "Simulator.h"
#include "world/Terrain.h"

namespace {

constexpr int lineCount = 200000;

const char* const terrainPaths[] = {
    TRUNDLEBALL_SOURCE_DIR "/data/testfile.txt",
    TRUNDLEBALL_BENCH_TERRAINS "/rolling49000.txt",
};

// Short drops onto the ground of the terrain's middle, as a physics step asks.
const std::string& sweepLines() {
    static const std::string text = shortDropLines(lineCount);
    return text;
}

void BM_SweepMode(benchmark::State& state) {
    const char* mesh = terrainPaths[state.range(0)];
    const auto threads =
        state.range(1) > 0 ? static_cast<std::size_t>(state.range(1)) : Terrain::usableCores();
    const std::string threadsText = std::to_string(threads);
    const char* argv[] = {"trundleball-sim",  "sweep", "--mesh", mesh, "--threads",
                          threadsText.c_str()};
    // The lines are made once, before the first timing, not in it.
    sweepLines();
    for (auto _ : state) {
        std::istringstream in(sweepLines());
        std::ostringstream out;
        std::ostringstream err;
        const int status = runSimulator(6, argv, in, out, err);
        if (status != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["linesPerSecond"] =
        benchmark::Counter(static_cast<double>(lineCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(threads);
    state.SetLabel(state.range(0) == 0 ? "default" : "rolling49000");
}
BENCHMARK(BM_SweepMode)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The floor: the same lines read one after another, nothing answered.
void BM_SweepMode_ReadLinesOnly(benchmark::State& state) {
    sweepLines();
    for (auto _ : state) {
        std::istringstream in(sweepLines());
        std::string line;
        std::size_t lines = 0;
        while (std::getline(in, line)) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["linesPerSecond"] =
        benchmark::Counter(static_cast<double>(lineCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SweepMode_ReadLinesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The public library's batch against the simulator's sweep mode on the same 1,000,000
// short drops over the default terrain: the batch takes the sweeps from memory and gives
// contacts in memory, the sweep mode reads them as text and writes rows of text. Both on
// one thread, and the batch on every usable core. Run with
//   --benchmark_filter=ApiBatch --benchmark_repetitions=9
//   --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// and compare the medians.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DropLines.h"
#include "Simulator.h"
#include "trundleball/Terrain.h"

namespace {

constexpr long long dropCount = 1000000;
const char* const defaultTerrain = TRUNDLEBALL_SOURCE_DIR "/data/testfile.txt";

// Short drops onto the ground across the drop square, as a physics step asks, as lines.
const std::string& dropLines() {
    static const std::string text = shortDropLines(dropCount);
    return text;
}

// The same drops, read as the floats nearest to their text, as the sweep mode reads them.
const std::vector<trundleball::Sweep>& drops() {
    static const std::vector<trundleball::Sweep> sweeps = [] {
        std::vector<trundleball::Sweep> all;
        const std::string& text = dropLines();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            float v[7];
            for (float& value : v) {
                p = std::from_chars(p, end, value).ptr + 1;
            }
            all.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6]});
        }
        return all;
    }();
    return sweeps;
}

void BM_ApiBatch(benchmark::State& state) {
    const trundleball::Terrain terrain = trundleball::Terrain::load(defaultTerrain);
    const std::vector<trundleball::Sweep>& sweeps = drops();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::vector<trundleball::Contact> contacts = terrain.sweep(sweeps, threads);
        benchmark::DoNotOptimize(contacts.data());
    }
    state.SetItemsProcessed(state.iterations() * dropCount);
}
BENCHMARK(BM_ApiBatch)->Name("ApiBatch/library")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sweep mode with --threads 1 on the same drops, in-process: lines in, rows out, the
// terrain loaded once per run as the program loads it.
void BM_ApiBatchSweepMode(benchmark::State& state) {
    const char* argv[] = {"trundleball-sim", "sweep", "--mesh", defaultTerrain, "--threads", "1"};
    const std::string& lines = dropLines();
    for (auto _ : state) {
        std::istringstream in(lines);
        std::ostringstream out;
        std::ostringstream err;
        const int status = runSimulator(6, argv, in, out, err);
        if (status != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        benchmark::DoNotOptimize(out.str().data());
    }
    state.SetItemsProcessed(state.iterations() * dropCount);
}
BENCHMARK(BM_ApiBatchSweepMode)->Name("ApiBatch/sweep-mode-threads-1")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

/*
 * Registers the peer benchmarks first, since the run covers only those already registered.
 */
#include <benchmark/benchmark.h>

#include "peer/PeerBench.h"

int main(int argc, char** argv) {
    registerSweepBenchmarks();
    registerPaceBenchmarks();
    benchmark::Initialize(&argc, argv);
    // A mistyped flag ends here, before any timing.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

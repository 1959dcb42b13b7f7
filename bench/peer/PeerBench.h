#pragma once

// Registers the side-by-side sweep benchmarks, Sweep/<terrain>/<query set>: one per
// terrain and query set, so made at run time from those two lists.
void registerSweepBenchmarks();

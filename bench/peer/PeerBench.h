#pragma once

// Registers the side-by-side sweep benchmarks, Sweep/<terrain>/<query set>: one per
// terrain and query set, so made at run time from those two lists.
void registerSweepBenchmarks();

// Registers Pace/<terrain>/<set>: our batch and our one-at-a-time search on the hills of
// 4,900 and 490,000 triangles, under short drops and reaching sweeps, and, where it is
// built with Embree, that library's trees beside it.
void registerPaceBenchmarks();

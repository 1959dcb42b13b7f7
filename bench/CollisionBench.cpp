// The collision search on the default terrain, with the patches' collision grids and with
// the plain scan of every triangle (--brute-force): one pass of sweepPatch over all
// patches, and a whole step, for a ball falling from high above and for a ball low on the
// terrain. Argument 0 is the grid, 1 the plain scan.

#include <benchmark/benchmark.h>

#include "BenchTerrain.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;

void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "grid" : "brute force");
}

// One search of the earliest contact over all patches, as each bounce of a physics step
// makes it.
void sweepAll(benchmark::State& state, Vector3 start, Vector3 end) {
    PhysicsEngine engine;
    engine.searchWith(defaultTerrain().triangleIndex());
    engine.setBruteForce(state.range(0) != 0);
    const std::vector<Patch>& patches = defaultTerrain().getPatches();
    for (auto _ : state) {
        Vector3 normal;
        benchmark::DoNotOptimize(engine.earliestContact(start, end, 0.1f, patches, normal));
    }
    state.counters["triangles/pass"] = benchmark::Counter(
        static_cast<double>(engine.getStats().trianglesTested), benchmark::Counter::kAvgIterations);
    label(state);
}

// A ball falling freely 1.5 units above the terrain, moving sideways: no contact, but it
// is low enough that most patches pass their box test. (High above the terrain, as when
// it is dropped anew, the box test alone rejects every patch, with the grid or without.)
Vector3 fallingStart(PhysicsEngine& engine) {
    return restingPoint(engine, 3.0f, -4.0f) + Vector3(0.0f, 1.5f, 0.0f);
}
const Vector3 fallingVelocity(0.5f, -3.0f, 0.3f);

void BM_AllPatches_Falling(benchmark::State& state) {
    PhysicsEngine engine;
    const Vector3 start = fallingStart(engine);
    sweepAll(state, start, start + fallingVelocity * (1.0f / 60.0f));
}
BENCHMARK(BM_AllPatches_Falling)->Arg(0)->Arg(1);

void BM_AllPatches_Resting(benchmark::State& state) {
    // A ball lying on the terrain, pulled into it by one frame of gravity.
    PhysicsEngine engine;
    const Vector3 rest = restingPoint(engine, 3.0f, -4.0f);
    sweepAll(state, rest, rest + Vector3(0.0f, -9.8f / 3600.0f, 0.0f));
}
BENCHMARK(BM_AllPatches_Resting)->Arg(0)->Arg(1);

// One whole step from the same ball every time.
void stepFrom(benchmark::State& state, Vector3 position, Vector3 velocity) {
    PhysicsEngine engine;
    engine.searchWith(defaultTerrain().triangleIndex());
    engine.setBruteForce(state.range(0) != 0);
    const std::vector<Patch>& patches = defaultTerrain().getPatches();
    for (auto _ : state) {
        Ball ball;
        ball.position = position;
        ball.velocity = velocity;
        engine.step(ball, patches, frameTime);
        benchmark::DoNotOptimize(ball.position);
    }
    state.counters["bounces/step"] = benchmark::Counter(
        static_cast<double>(engine.getStats().bounces), benchmark::Counter::kAvgIterations);
    label(state);
}

void BM_Step_Falling(benchmark::State& state) {
    PhysicsEngine engine;
    stepFrom(state, fallingStart(engine), fallingVelocity);
}
BENCHMARK(BM_Step_Falling)->Arg(0)->Arg(1);

void BM_Step_LowBounce(benchmark::State& state) {
    // Just above the terrain, moving down and sideways fast enough to bounce, not rest.
    PhysicsEngine engine;
    const Vector3 rest = restingPoint(engine, 3.0f, -4.0f);
    stepFrom(state, rest + Vector3(0.0f, 0.02f, 0.0f), {1.0f, -2.0f, 0.5f});
}
BENCHMARK(BM_Step_LowBounce)->Arg(0)->Arg(1);

}  // namespace

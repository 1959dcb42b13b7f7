// Our search on the sets where bounding-volume trees are hardest to keep pace with: hills
// of 4,900 triangles and the same hills in 490,000 (the same extent, finer cells), under
// short drops (1-4 units) and reaching sweeps (5-30 units, grazing the ground), and, where
// the benchmarks are built with Embree, that ray-tracing library's trees beside it.
//
// One benchmark per terrain and set, Pace/<terrain>/<set>. Each iteration is one round:
// every query through our batch (earliestContacts, in its own order by place), then one at
// a time in the set's order (earliestContact, as the ball's step asks), then, one at a time
// in the set's order, through Embree's tree of the triangles' boxes grown by the ball's
// radius with our contact tests of each triangle it reaches (the swept ball), and through
// its own triangle mesh as a ray of the centre alone (radius 0, the limit of what its
// trees can answer a segment in). The counters give the best round's microseconds per
// query of each (batch_us, single_us, embreeSweep_us, embreeRay_us) and their ratios
// (single/batch; embreeSweep/batch, above 1 where our batch is faster; single/embreeSweep);
// the time column is the batch's time per round. differsFromBrute counts the first
// bruteForceQueries queries whose time or normal differs in any bit from the plain scan's,
// and batchDiffers the queries whose batch answer differs from the one-at-a-time answer:
// both must be 0. agreesWithEmbree is the share of queries where the swept ball through
// Embree finds a contact exactly when ours does, at a time within agreementWindow of ours:
// the two run the same per-triangle tests, so it is 1 unless Embree's tree leaves out a
// triangle that ours reaches (or the other way round).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "EmbreePeers.h"
#include "PeerBench.h"
#include "SweepQueries.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsStats.h"
#include "physics/Sweep.h"
#include "support/ContactBits.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int queriesPerSet = 20000;
constexpr int bruteForceQueries = 100;
constexpr int rounds = 5;
// How near ours the swept ball's time through Embree must be to agree, a fraction of the
// segment. Its tests are ours and the earliest of their times does not hang on the order
// of the triangles, but ours keeps the earlier time where a face is touched within the
// blend window (1e-5) after it, and the peer, seeing one triangle at a time, may not.
constexpr float agreementWindow = 1e-3f;

struct PaceTerrain {
    const char* name;
    const char* file;
};

const PaceTerrain paceTerrains[] = {
    {"hills", "hills.txt"},
    {"hills490000", "hills490000.txt"},
};

struct PaceSet {
    const char* name;
    std::vector<Sweep> (*make)(PhysicsEngine&, const Terrain&, int, std::uint32_t);
    std::uint32_t seed;
};

const PaceSet paceSets[] = {
    {"drops", drops, 21},
    {"reaching", reachingSweeps, 22},
};

bool sameBits(float t, Vector3 n, const SweepAnswer& b) {
    return sameBits(t, n, b.t, b.normal);
}

double secondsSince(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

void paceOf(benchmark::State& state, const std::string& path, const PaceSet& set) {
    const Terrain terrain(readMeshFile(path, RecordCount::atLeastOne));
    const std::vector<Patch>& patches = terrain.getPatches();
    PhysicsEngine batched;
    batched.searchWith(terrain.triangleIndex());
    PhysicsEngine single;
    single.searchWith(terrain.triangleIndex());
    const std::vector<Sweep> queries = set.make(single, terrain, queriesPerSet, set.seed);
    single.resetStats();
    const EmbreePeers embree = embreePeers(terrain, queryRadius);

    double bestBatch = HUGE_VAL;
    double bestSingle = HUGE_VAL;
    double bestEmbreeSweep = HUGE_VAL;
    double bestEmbreeRay = HUGE_VAL;
    std::vector<SweepAnswer> batchAnswers;
    std::vector<SweepAnswer> singleAnswers(queries.size());
    std::vector<SweepAnswer> embreeSweepAnswers(queries.size());
    std::vector<SweepAnswer> embreeRayAnswers(queries.size());
    // Every query through one of Embree's peers, one at a time in the set's order: the
    // round's time.
    const auto runPeer = [&queries](const SweepFunction& peer, std::vector<SweepAnswer>& answers) {
        const Clock::time_point started = Clock::now();
        for (std::size_t i = 0; i < queries.size(); ++i) {
            answers[i].normal = Vector3();
            answers[i].t = peer(queries[i], answers[i].normal);
        }
        return secondsSince(started);
    };
    for (auto _ : state) {
        Clock::time_point started = Clock::now();
        batched.earliestContacts(queries, patches, batchAnswers);
        const double batchTime = secondsSince(started);
        bestBatch = std::min(bestBatch, batchTime);

        started = Clock::now();
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const Sweep& q = queries[i];
            singleAnswers[i].t =
                single.earliestContact(q.start, q.end, q.radius, patches, singleAnswers[i].normal);
        }
        bestSingle = std::min(bestSingle, secondsSince(started));

        if (embree.sweep) {
            bestEmbreeSweep = std::min(bestEmbreeSweep, runPeer(embree.sweep, embreeSweepAnswers));
            bestEmbreeRay = std::min(bestEmbreeRay, runPeer(embree.ray, embreeRayAnswers));
        }
        state.SetIterationTime(batchTime);
    }

    PhysicsEngine bruteForce;
    bruteForce.setBruteForce(true);
    int differsFromBrute = 0;
    const std::size_t bruteCount = std::min<std::size_t>(bruteForceQueries, queries.size());
    for (std::size_t i = 0; i < bruteCount; ++i) {
        const Sweep& q = queries[i];
        Vector3 normal;
        const float t = bruteForce.earliestContact(q.start, q.end, q.radius, patches, normal);
        differsFromBrute += sameBits(t, normal, singleAnswers[i]) ? 0 : 1;
    }
    int batchDiffers = 0;
    int hits = 0;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        batchDiffers +=
            sameBits(batchAnswers[i].t, batchAnswers[i].normal, singleAnswers[i]) ? 0 : 1;
        hits += singleAnswers[i].t < 1.0f ? 1 : 0;
    }

    const double perQuery = 1e6 / static_cast<double>(queries.size());
    const double passes = static_cast<double>(state.iterations());
    state.counters["batch_us"] = bestBatch * perQuery;
    state.counters["single_us"] = bestSingle * perQuery;
    state.counters["single/batch"] = bestSingle / bestBatch;
    state.counters["tested/query"] =
        static_cast<double>(single.getStats().trianglesTested) / (passes * queries.size());
    state.counters["skipped/query"] =
        static_cast<double>(single.getStats().trianglesSkippedByBound) / (passes * queries.size());
    state.counters["pieces/query"] =
        static_cast<double>(single.getStats().piecesWalked) / (passes * queries.size());
    state.counters["hits"] = static_cast<double>(hits) / queries.size();
    state.counters["differsFromBrute"] = differsFromBrute;
    state.counters["batchDiffers"] = batchDiffers;
    if (embree.sweep) {
        int agrees = 0;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const float ours = singleAnswers[i].t;
            const float theirs = embreeSweepAnswers[i].t;
            const bool bothTouch = ours < 1.0f && theirs < 1.0f;
            const bool neither = !(ours < 1.0f) && !(theirs < 1.0f);
            agrees += neither || (bothTouch && std::fabs(ours - theirs) <= agreementWindow) ? 1 : 0;
        }
        state.counters["embreeSweep_us"] = bestEmbreeSweep * perQuery;
        state.counters["embreeRay_us"] = bestEmbreeRay * perQuery;
        state.counters["embreeSweep/batch"] = bestEmbreeSweep / bestBatch;
        state.counters["single/embreeSweep"] = bestSingle / bestEmbreeSweep;
        state.counters["agreesWithEmbree"] = static_cast<double>(agrees) / queries.size();
    }
    state.SetLabel(std::to_string(terrain.triangleCount()) + " triangles");
}

}  // namespace

void registerPaceBenchmarks() {
    for (const PaceTerrain& terrain : paceTerrains) {
        for (const PaceSet& set : paceSets) {
            const std::string name = std::string("Pace/") + terrain.name + "/" + set.name;
            const std::string path = std::string(TRUNDLEBALL_BENCH_TERRAINS) + "/" + terrain.file;
            benchmark::RegisterBenchmark(
                name.c_str(), [path, &set](benchmark::State& state) { paceOf(state, path, set); })
                ->Iterations(rounds)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

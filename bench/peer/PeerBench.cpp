// Our collision search side by side with a general-purpose collision library's sphere
// sweep against a bounding-volume tree of the same triangles, and with our plain scan of
// every triangle (brute force): the same terrain, the same swept balls, timed in one run.
//
// One benchmark per terrain and query set. Each iteration is one round: every query
// through our search, every query through the library, and the first bruteForceQueries
// through the plain scan, one query at a time in the set's order; then the whole set
// through our search as one batch (earliestContacts, which takes the queries in an order
// of its own, by where they pass), and through the library one at a time in that same
// order. The counters give the best round's microseconds per query of each side and their
// ratios; the time column is our search's time per round, one query at a time. The counters
// differsFromBrute (queries whose time or normal differs in any bit from the plain scan's)
// and agreesWithPeer (the share of queries on which the library finds a contact exactly
// when we do, and at a time within peerTimeAgreement) show that the three sides answer
// the same questions, and batchDiffers (queries whose batch answer differs in any bit
// from our one-at-a-time answer) that the batch changes nothing but the order. Where the
// benchmarks are built without the library, its columns are left out and the rest is the
// same.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LibrarySweep.h"
#include "PeerBench.h"
#include "SweepQueries.h"
#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int queriesPerSet = 20000;
constexpr int bruteForceQueries = 200;
constexpr int rounds = 5;
// Times of contact closer than this fraction of the segment count as the same.
constexpr float peerTimeAgreement = 0.02f;

struct NamedTerrain {
    const char* name;
    std::string path;
};

std::vector<NamedTerrain> terrainFiles() {
    const std::string generated = TRUNDLEBALL_BENCH_TERRAINS;
    return {
        {"default", std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt"},
        {"rolling", generated + "/rolling.txt"},
        {"spikes", generated + "/spikes.txt"},
        {"rolling49000", generated + "/rolling49000.txt"},
        // Far from the origin, where coordinates are large and their float steps coarse.
        {"rolling5000out", generated + "/rolling5000out.txt"},
    };
}

struct QuerySet {
    const char* name;
    std::vector<Sweep> (*make)(PhysicsEngine&, const Terrain&, int, std::uint32_t);
    std::uint32_t seed;
};

const QuerySet querySets[] = {
    {"long", longSweeps, 11},
    {"short", shortSweeps, 12},
};

struct Answer {
    float t = 1.0f;
    Vector3 normal;
};

bool sameBits(const Answer& a, const Answer& b) {
    const float mine[4] = {a.t, a.normal.x, a.normal.y, a.normal.z};
    const float theirs[4] = {b.t, b.normal.x, b.normal.y, b.normal.z};
    return std::memcmp(mine, theirs, sizeof mine) == 0;
}

// The share of queries on which the library finds a contact exactly when we do, and at a
// time within peerTimeAgreement of ours.
double agreementWithPeer(const std::vector<Answer>& ours, const std::vector<Answer>& peer) {
    int agrees = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const bool oursHit = ours[i].t < 1.0f;
        const bool peerHit = peer[i].t < 1.0f;
        agrees +=
            oursHit == peerHit && std::fabs(ours[i].t - peer[i].t) <= peerTimeAgreement ? 1 : 0;
    }
    return static_cast<double>(agrees) / static_cast<double>(ours.size());
}

// Answers every query with the sweep, into answers; returns the seconds it took.
double timeQueries(const std::vector<Sweep>& queries, std::size_t count, const SweepFunction& sweep,
                   std::vector<Answer>& answers) {
    answers.assign(count, Answer{});
    const Clock::time_point started = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        answers[i].t = sweep(queries[i], answers[i].normal);
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}

void sweepSideBySide(benchmark::State& state, const std::string& path, const QuerySet& set) {
    const Terrain terrain(readMeshFile(path, RecordCount::atLeastOne));
    PhysicsEngine ours;
    ours.searchWith(terrain.triangleIndex());
    PhysicsEngine bruteForce;
    bruteForce.setBruteForce(true);
    const SweepFunction peerSweep = librarySweep(terrain);
    const std::vector<Sweep> queries = set.make(ours, terrain, queriesPerSet, set.seed);
    const std::size_t bruteCount = std::min<std::size_t>(bruteForceQueries, queries.size());
    const std::vector<Patch>& patches = terrain.getPatches();

    const SweepFunction oursSweep = [&](const Sweep& q, Vector3& n) {
        return ours.earliestContact(q.start, q.end, q.radius, patches, n);
    };
    const SweepFunction bruteSweep = [&](const Sweep& q, Vector3& n) {
        return bruteForce.earliestContact(q.start, q.end, q.radius, patches, n);
    };

    // The batch runs on an engine of its own, whose counts stay apart from the other's;
    // its index is built, and its order taken, before the rounds.
    PhysicsEngine batched;
    batched.searchWith(terrain.triangleIndex());
    std::vector<Sweep> inBatchOrder;
    for (const std::size_t i : batched.sweepOrder(queries, patches)) {
        inBatchOrder.push_back(queries[i]);
    }

    double bestOurs = HUGE_VAL;
    double bestPeer = HUGE_VAL;
    double bestBrute = HUGE_VAL;
    double bestBatch = HUGE_VAL;
    double bestPeerInOrder = HUGE_VAL;
    std::vector<Answer> oursAnswers;
    std::vector<Answer> peerAnswers;
    std::vector<Answer> bruteAnswers;
    std::vector<SweepAnswer> batchAnswers;
    std::vector<Answer> peerInOrderAnswers;
    ours.resetStats();
    for (auto _ : state) {
        const double oursTime = timeQueries(queries, queries.size(), oursSweep, oursAnswers);
        bestOurs = std::min(bestOurs, oursTime);
        if (peerSweep) {
            bestPeer =
                std::min(bestPeer, timeQueries(queries, queries.size(), peerSweep, peerAnswers));
        }
        bestBrute = std::min(bestBrute, timeQueries(queries, bruteCount, bruteSweep, bruteAnswers));
        const Clock::time_point batchStarted = Clock::now();
        batched.earliestContacts(queries, patches, batchAnswers);
        bestBatch =
            std::min(bestBatch, std::chrono::duration<double>(Clock::now() - batchStarted).count());
        if (peerSweep) {
            bestPeerInOrder = std::min(
                bestPeerInOrder,
                timeQueries(inBatchOrder, inBatchOrder.size(), peerSweep, peerInOrderAnswers));
        }
        state.SetIterationTime(oursTime);
    }

    // Whether the three sides answered alike.
    int differsFromBrute = 0;
    for (std::size_t i = 0; i < bruteCount; ++i) {
        differsFromBrute += sameBits(oursAnswers[i], bruteAnswers[i]) ? 0 : 1;
    }
    int batchDiffers = 0;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Answer batch{batchAnswers[i].t, batchAnswers[i].normal};
        batchDiffers += sameBits(batch, oursAnswers[i]) ? 0 : 1;
    }
    int hits = 0;
    for (const Answer& answer : oursAnswers) {
        hits += answer.t < 1.0f ? 1 : 0;
    }

    const double perQuery = 1e6 / static_cast<double>(queries.size());
    const double oursMicros = bestOurs * perQuery;
    const double bruteMicros = bestBrute * 1e6 / static_cast<double>(bruteCount);
    const double passes = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursMicros;
    state.counters["brute_us"] = bruteMicros;
    state.counters["brute/ours"] = bruteMicros / oursMicros;
    state.counters["tested/query"] =
        static_cast<double>(ours.getStats().trianglesTested) / (passes * queries.size());
    state.counters["hits"] = static_cast<double>(hits) / queries.size();
    state.counters["differsFromBrute"] = differsFromBrute;
    const double batchMicros = bestBatch * perQuery;
    state.counters["batch_us"] = batchMicros;
    state.counters["batchDiffers"] = batchDiffers;
    if (peerSweep) {
        const double peerMicros = bestPeer * perQuery;
        state.counters["peer_us"] = peerMicros;
        state.counters["peer/ours"] = peerMicros / oursMicros;
        state.counters["agreesWithPeer"] = agreementWithPeer(oursAnswers, peerAnswers);
        const double peerInOrderMicros = bestPeerInOrder * perQuery;
        state.counters["peerInOrder_us"] = peerInOrderMicros;
        state.counters["peerInOrder/batch"] = peerInOrderMicros / batchMicros;
    }
    state.SetLabel(std::to_string(terrain.triangleCount()) + " triangles");
}

}  // namespace

void registerSweepBenchmarks() {
    for (const NamedTerrain& terrain : terrainFiles()) {
        for (const QuerySet& set : querySets) {
            const std::string name = std::string("Sweep/") + terrain.name + "/" + set.name;
            const std::string path = terrain.path;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [path, &set](benchmark::State& state) { sweepSideBySide(state, path, set); })
                ->Iterations(rounds)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

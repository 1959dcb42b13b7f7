/*
 * Turns a mesh file or an array of corners into shared, unchanging terrain data and answers sweeps
 * against it, singly or in batches. Both ways of loading end in makeData, which builds the
 * terrain, its index, the engine and the warnings together. Both batch forms give answerBatch one
 * function that reads sweep i and one that stores answer i, and it spreads the work over threads.
 * Searches run on copies of the engine, so the shared data is only read.
 */
#include "trundleball/Terrain.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "SweepCheck.h"
#include "TerrainData.h"
#include "trundleball/Error.h"
#include "world/MeshFile.h"
#include "world/TerrainWarnings.h"
#include "world/WorkerThreads.h"

namespace trundleball {

namespace {

// Sweeps that a thread of the batch takes at a time: enough that taking one costs nothing
// beside answering it (a sweep takes about half a microsecond), few enough that the
// threads end close together. On a terrain whose search orders the sweeps it is given by
// where they pass, a thread takes more at a time, so that more of them pass near another.
constexpr std::size_t sweepsPerChunk = 4096;
constexpr std::size_t orderedSweepsPerChunk = std::size_t{1} << 16;

// The program's terrain, its index and warnings from the records; the name names the
// terrain in the message of memory that runs out.
std::shared_ptr<const detail::TerrainData> makeData(const std::vector<MeshRecord>& records,
                                                    const std::string& name) {
    try {
        auto data = std::make_shared<detail::TerrainData>();
        auto terrain = std::make_unique<::Terrain>(records);
        data->index = terrain->triangleIndex();
        data->engine.searchWith(data->index);
        const TerrainWarnings found = TerrainWarnings::of(terrain->getPatches());
        LoadWarnings& warnings = data->warnings;
        warnings.trianglesLeftOut = terrain->leftOutCount();
        warnings.trianglesFacingDown = found.downFacingCount();
        warnings.trianglesAtDropHeight = found.highGroundCount();
        warnings.dropPointsWithoutGround = found.uncoveredDropPointCount();
        warnings.dropPointsInHoles = found.holeCount();
        warnings.dropPoints = found.dropPointCount();
        // In the order in which the simulator prints them.
        if (warnings.trianglesLeftOut > 0) {
            warnings.lines.push_back(terrain->leftOutSummary());
        }
        for (const std::string& line : found.lines()) {
            warnings.lines.push_back(line);
        }
        // Moved last, because the lines above still read the terrain through the local pointer,
        // which is null after this.
        data->terrain = std::move(terrain);
        return data;
    } catch (const std::bad_alloc&) {
        throw Error(name + ": not enough memory to load this terrain and search it");
    }
}

}  // namespace

Terrain::Terrain(std::shared_ptr<const detail::TerrainData> data) : data(std::move(data)) {}

Terrain Terrain::load(const std::string& path) {
    std::vector<MeshRecord> records;
    try {
        records = readMeshFile(path, RecordCount::atLeastOne);
    } catch (const MeshFileError& error) {
        throw Error(error.what());
    } catch (const std::bad_alloc&) {
        throw Error(path + ": not enough memory to load this terrain and search it");
    }
    // Outside the try blocks, since makeData already reports its own lack of memory under the same
    // path.
    return Terrain(makeData(records, path));
}

Terrain::Terrain(std::span<const float> corners) {
    constexpr std::size_t floatsPerTriangle = 9;
    // Tested on its own because zero is a multiple of nine and would pass the next check.
    if (corners.empty()) {
        throw Error("the corners hold no triangle: a terrain needs at least one");
    }
    if (corners.size() % floatsPerTriangle != 0) {
        throw Error("the corners hold " + std::to_string(corners.size()) +
                    " numbers, not a multiple of nine (P, Q and R of a triangle, each x y z)");
    }
    // Positions in the message count from 0: a bad value at corners[20] is number 20 of triangle
    // 20 / 9 = 2.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!std::isfinite(corners[i])) {
            throw Error("the corners' number " + std::to_string(i) + " (triangle " +
                        std::to_string(i / floatsPerTriangle) + ") is not a finite number");
        }
    }
    std::vector<MeshRecord> records(corners.size() / floatsPerTriangle);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const float* c = corners.data() + k * floatsPerTriangle;
        records[k] = {Vector3(c[0], c[1], c[2]), Vector3(c[3], c[4], c[5]),
                      Vector3(c[6], c[7], c[8])};
    }
    data = makeData(records, "the corners");
}

// The reference points into the shared data, so it stays valid only while some terrain or ball
// still holds that data.
const LoadWarnings& Terrain::warnings() const {
    return data->warnings;
}

std::size_t Terrain::triangleCount() const {
    return data->terrain->triangleCount();
}

Contact Terrain::sweep(const Sweep& sweep) const {
    if (const std::optional<std::string> fault = sweepFault(sweep)) {
        throw Error(sweepFaultMessage(std::nullopt, *fault));
    }
    // A search adds to the engine's counters, so it runs on a copy and several threads can sweep
    // one terrain at once.
    PhysicsEngine engine = data->engine;
    Vector3 normal;
    const float t = engine.earliestContact(Vector3(sweep.start[0], sweep.start[1], sweep.start[2]),
                                           Vector3(sweep.end[0], sweep.end[1], sweep.end[2]),
                                           sweep.radius, data->terrain->getPatches(), normal);
    return Contact{t, {normal.x, normal.y, normal.z}};
}

std::vector<Contact> Terrain::sweep(std::span<const Sweep> sweeps, unsigned threads) const {
    // Sized in full beforehand, so that threads can fill separate elements without the vector ever
    // growing under them.
    std::vector<Contact> contacts(sweeps.size());
    answerBatch(
        sweeps.size(), [&](std::size_t i) { return sweeps[i]; },
        [&](std::size_t i, float t, const std::array<float, 3>& normal) {
            contacts[i] = Contact{t, normal};
        },
        threads);
    return contacts;
}

void Terrain::sweep(std::span<const float> starts, std::span<const float> ends,
                    std::span<const float> radii, std::span<float> times,
                    std::span<float> normals, unsigned threads) const {
    // The size of times sets the number of sweeps, and the other spans must fit it: 2 times need 6
    // starts, 6 ends, 6 normals and 1 or 2 radii.
    const std::size_t count = times.size();
    if (starts.size() != 3 * count || ends.size() != 3 * count || normals.size() != 3 * count ||
        (radii.size() != count && radii.size() != 1)) {
        throw Error("a batch of " + std::to_string(count) +
                    " sweeps needs 3 floats a sweep in its starts, ends and normals and one "
                    "radius a sweep (or one for all), not " + std::to_string(starts.size()) +
                    ", " + std::to_string(ends.size()) + ", " + std::to_string(normals.size()) +
                    " and " + std::to_string(radii.size()));
    }
    // With a single sweep, radii[i] is radii[0] anyway, so that case needs no special treatment.
    const bool oneRadius = radii.size() == 1 && count != 1;
    answerBatch(
        count,
        [&](std::size_t i) {
            return Sweep{{starts[3 * i], starts[3 * i + 1], starts[3 * i + 2]},
                         {ends[3 * i], ends[3 * i + 1], ends[3 * i + 2]},
                         oneRadius ? radii[0] : radii[i]};
        },
        [&](std::size_t i, float t, const std::array<float, 3>& normal) {
            times[i] = t;
            std::copy(normal.begin(), normal.end(), normals.begin() + 3 * i);
        },
        threads);
}

// Calls sweepAt twice for a sweep, in the check and again in a worker, so the caller's input must
// not change until this returns. Both functions are called from several threads at once, and
// answer gets its indices in no fixed order, so it must write a separate place for each index.
template <typename SweepAt, typename Answer>
void Terrain::answerBatch(std::size_t count, const SweepAt& sweepAt, const Answer& answer,
                          unsigned threads) const {
    // The whole batch is checked before any search, so a refused batch stores no answers, and the
    // sweep named is the first faulty one however many threads were asked for.
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::string> fault = sweepFault(sweepAt(i))) {
            throw Error(sweepFaultMessage(i, *fault));
        }
    }
    const std::vector<Patch>& patches = data->terrain->getPatches();
    PhysicsEngine prototype = data->engine;
    const std::size_t chunk =
        prototype.ordersSweeps(patches) ? orderedSweepsPerChunk : sweepsPerChunk;
    // Rounds up: 10000 sweeps in chunks of 4096 make 14095 / 4096 = 3 chunks, the last with 1808
    // sweeps. An empty batch makes none.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const std::size_t wanted = threads > 0 ? threads : ::Terrain::usableCores();
    // More threads than chunks would find nothing to do, so 8 wanted for 3 chunks become 3. At
    // least one is kept, so that failures[0] exists even for an empty batch.
    const std::size_t threadCount = std::max<std::size_t>(1, std::min(wanted, chunks));

    // Each thread answers the chunks it takes with an engine of its own (a copy, which
    // shares the index); every answer depends on its own sweep alone.
    std::atomic<std::size_t> nextChunk{0};
    const auto takeChunks = [&] {
        PhysicsEngine engine = prototype;
        std::vector<::Sweep> batch;
        std::vector<SweepAnswer> answers;
        // The atomic counter gives each chunk number out once, so a thread that finishes early
        // simply takes more, and all stop once the numbers reach chunks.
        for (std::size_t k = nextChunk.fetch_add(1); k < chunks; k = nextChunk.fetch_add(1)) {
            const std::size_t first = k * chunk;
            const std::size_t last = std::min(count, first + chunk);
            // Clearing keeps the capacity, so later chunks reuse the storage of the first.
            batch.clear();
            for (std::size_t i = first; i < last; ++i) {
                const Sweep s = sweepAt(i);
                batch.push_back({Vector3(s.start[0], s.start[1], s.start[2]),
                                 Vector3(s.end[0], s.end[1], s.end[2]), s.radius});
            }
            engine.earliestContacts(batch, patches, answers);
            for (std::size_t i = first; i < last; ++i) {
                // Answers are numbered within the chunk: in the chunk starting at 8192, sweep 8200
                // is answers[8].
                const SweepAnswer& found = answers[i - first];
                answer(i, found.t, {found.normal.x, found.normal.y, found.normal.z});
            }
        }
    };
    // One slot per thread, so no lock is needed; slot 0 belongs to the calling thread.
    std::vector<std::exception_ptr> failures(threadCount);
    const auto work = [&](std::size_t w) {
        // An exception that left a thread's function would end the process, so it is kept here and
        // rethrown after the joins.
        try {
            takeChunks();
        } catch (...) {
            failures[w] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    // Chunks are not assigned in advance, so the batch is completed however many workers start:
    // the calling thread also takes chunks until none are left.
    startWorkersOrDegrade(workers, threadCount, work);
    // Caught rather than let through, because destroying a vector of threads not yet joined would
    // end the process.
    try {
        takeChunks();
    } catch (...) {
        failures[0] = std::current_exception();
    }
    // The workers use this call's local variables by reference, so all must end before it returns
    // or throws; joining also makes their failures visible here.
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The first failure in slot order is the one thrown. Lack of memory becomes an Error, and
    // other exceptions pass through unchanged.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::bad_alloc&) {
                throw Error("not enough memory to answer " + std::to_string(count) + " sweeps");
            }
        }
    }
}

}  // namespace trundleball

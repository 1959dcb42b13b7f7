#include "SweepAnswering.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

#include "InputLines.h"
#include "NumberText.h"
#include "SweepLine.h"
#include "math/Vector3.h"
#include "world/WorkerThreads.h"

namespace {

// Lines a chunk: small enough that the threads end a block close together (a chunk takes
// well under a millisecond), large enough that taking one costs nothing beside it. On a
// terrain where the engine orders the sweeps it is given (earliestContacts), a block is
// cut into one chunk a thread instead, so that each orders as many as it can.
constexpr std::size_t chunkLines = 512;

}  // namespace

SweepAnswering::SweepAnswering(const PhysicsEngine& engine, std::size_t threads,
                               const std::vector<Patch>& patches, bool malformedLineRows)
    : patches(patches),
      states(std::max<std::size_t>(1, threads), ThreadState(engine)),
      ordered(states[0].engine.ordersSweeps(patches)),
      malformedLineRows(malformedLineRows) {
    startWorkersOrDegrade(workers, states.size(), workEntry);
}

SweepAnswering::~SweepAnswering() {
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between testing
        // its condition and going to sleep.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    blockStarted.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void SweepAnswering::start(const InputLines& lines, std::uint64_t linesBefore) {
    const std::size_t count = lines.size();
    {
        // A worker still leaving the block before (it found no chunk left) reads the
        // chunk counter: the next block waits for it.
        std::unique_lock<std::mutex> guard(lock);
        workerLeft.wait(guard, [this] { return busy == 0; });
        block = &lines;
        firstLine = linesBefore;
        chunkLength = chunkLines;
        if (ordered) {
            chunkLength = std::max(chunkLength, (count + states.size() - 1) / states.size());
        }
        chunkCount = (count + chunkLength - 1) / chunkLength;
        mostChunkLines = std::max(mostChunkLines, std::min(count, chunkLength));
        if (chunks.size() < chunkCount) {
            chunks.resize(chunkCount);
            ready.resize(chunkCount);
        }
        for (std::size_t k = 0; k < chunkCount; ++k) {
            chunks[k].malformed = chunks[k].end = std::min(count, (k + 1) * chunkLength);
        }
        nextChunk.store(0);
        chunksDone.store(0);
        ++generation;
    }
    // One chunk is answered sooner on the calling thread than a worker wakes.
    if (chunkCount > 1) {
        blockStarted.notify_all();
    }
}

bool SweepAnswering::finish(std::string& fault) {
    if (block == nullptr) {
        return true;
    }
    takeChunks(states[0]);
    {
        std::unique_lock<std::mutex> guard(lock);
        workerLeft.wait(guard, [this] { return chunksDone.load() == chunkCount; });
    }
    block = nullptr;
    if (thrown) {
        std::exception_ptr failure;
        std::swap(failure, thrown);
        std::rethrow_exception(failure);
    }
    for (std::size_t k = 0; k < chunkCount; ++k) {
        ChunkRows& chunk = chunks[k];
        ready[readyCount++].swap(chunk.rows);
        if (chunk.malformed < chunk.end) {
            fault = "standard input, line " + std::to_string(firstLine + chunk.malformed + 1) +
                    ": " + chunk.fault;
            return false;
        }
    }
    return true;
}

void SweepAnswering::writeRows(std::ostream& out) {
    for (std::size_t k = 0; k < readyCount; ++k) {
        out.write(ready[k].data(), static_cast<std::streamsize>(ready[k].size()));
    }
    readyCount = 0;
}

// Reads the threads' states without the lock, so it belongs after finish and before the next
// start.
std::uint64_t SweepAnswering::mostTrianglesInOneSweep() const {
    std::uint64_t most = 0;
    for (const ThreadState& state : states) {
        most = std::max(most, state.mostTriangles);
    }
    return most;
}

PhysicsStats SweepAnswering::stats() const {
    PhysicsStats sum;
    for (const ThreadState& state : states) {
        sum.add(state.engine.getStats());
    }
    return sum;
}

void SweepAnswering::work(std::size_t worker) {
    std::uint64_t seen = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> guard(lock);
            blockStarted.wait(guard, [&] { return stopping || generation != seen; });
            if (stopping) {
                return;
            }
            seen = generation;
            ++busy;
        }
        takeChunks(states[worker]);
        {
            const std::lock_guard<std::mutex> guard(lock);
            --busy;
        }
        workerLeft.notify_all();
    }
}

void SweepAnswering::takeChunks(ThreadState& state) {
    while (true) {
        const std::size_t chunk = nextChunk.fetch_add(1);
        if (chunk >= chunkCount) {
            return;
        }
        // An exception may not leave a worker (it would end the process): it is kept for
        // finish, and the chunk counts as done, so that nothing waits for it.
        try {
            answerChunk(chunk, state);
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!thrown) {
                thrown = std::current_exception();
            }
        }
        chunksDone.fetch_add(1);
    }
}

void SweepAnswering::appendMalformedRow(std::string& rows, std::uint64_t line,
                                        const std::string& why) {
    rows += "malformed,";
    rows += std::to_string(line);
    rows += ',';
    rows += why;
    rows += '\n';
}

void SweepAnswering::answerChunk(std::size_t chunk, ThreadState& state) {
    ChunkRows& out = chunks[chunk];
    const std::size_t first = chunk * chunkLength;
    state.sweeps.clear();
    state.malformedAt.clear();
    state.malformedWhy.clear();
    for (std::size_t i = first; i < out.end; ++i) {
        const std::string_view text = block->line(i);
        const std::optional<SweepLine> query = parseSweepLine(text, &out.fault);
        if (!query) {
            // A line too long ends the mode in either case: had it come in pieces, the
            // reading would have refused it before its end, and nothing after it is read.
            if (!malformedLineRows || text.size() > longestSweepLine) {
                out.malformed = i;
                break;
            }
            state.malformedAt.push_back(i);
            state.malformedWhy.push_back(out.fault);
            continue;
        }
        state.sweeps.push_back({Vector3(query->start[0], query->start[1], query->start[2]),
                                Vector3(query->end[0], query->end[1], query->end[2]),
                                query->radius});
    }
    state.engine.earliestContacts(state.sweeps, patches, state.answers);
    out.rows.clear();
    // The answers in the lines' order, each malformed line's row in its place.
    std::size_t nextMalformed = 0;
    std::size_t line = first;
    for (const SweepAnswer& found : state.answers) {
        for (; nextMalformed < state.malformedAt.size() && state.malformedAt[nextMalformed] == line;
             ++nextMalformed, ++line) {
            appendMalformedRow(out.rows, firstLine + line + 1, state.malformedWhy[nextMalformed]);
        }
        state.mostTriangles = std::max(state.mostTriangles, found.trianglesTested);
        appendRow(out.rows, {found.t, found.normal.x, found.normal.y, found.normal.z});
        ++line;
    }
    for (; nextMalformed < state.malformedAt.size(); ++nextMalformed) {
        appendMalformedRow(out.rows, firstLine + state.malformedAt[nextMalformed] + 1,
                           state.malformedWhy[nextMalformed]);
    }
}

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"

class InputLines;
class Patch;

// Answers the sweep mode's lines a block at a time on a pool of worker threads and the
// calling thread: each block is cut into chunks of a few hundred lines, which the threads
// take one after another, so that none waits long for a slower one. A chunk's lines are
// parsed, answered by its thread's own engine (a copy, which shares the search's data) and
// formatted as rows, up to its first line that cannot be read (or, when malformed lines
// get rows, every line, a malformed one answered by a row that says so). Every answer
// depends on its own line alone, so that the rows are those of one thread, in the lines'
// order.
class SweepAnswering {
  public:
    // Starts threads - 1 workers (fewer when a thread cannot start: the calling thread
    // then takes more chunks itself; with one thread it answers every line alone).
    // With malformedLineRows a line that does not read as a sweep gets the row
    // malformedRow writes instead of ending the block's rows.
    SweepAnswering(const PhysicsEngine& engine, std::size_t threads,
                   const std::vector<Patch>& patches, bool malformedLineRows = false);
    ~SweepAnswering();
    SweepAnswering(const SweepAnswering&) = delete;
    SweepAnswering& operator=(const SweepAnswering&) = delete;

    // Starts answering the block, which must stay as it is until finish; linesBefore
    // lines came before it. The workers begin at once; the calling thread is free until
    // finish.
    void start(const InputLines& block, std::uint64_t linesBefore);
    // Takes the chunks of the block that no worker has taken, waits for the rest, and
    // keeps the block's rows for writeRows, in the lines' order up to the first line that
    // cannot be read; false when there is one, with its number and why in `fault`. True
    // at once when no block was started. What a thread threw while answering (running out
    // of memory) is thrown here, on the calling thread, once every chunk is done.
    bool finish(std::string& fault);
    // Writes the rows kept by finish.
    void writeRows(std::ostream& out);

    // The row of a line that does not read as a sweep, when such lines get rows:
    // "malformed,LINE,WHY" and a line end, LINE its number from 1 and WHY the reason in
    // words. Its first field is no number, so that no reader takes it for a contact.
    static void appendMalformedRow(std::string& rows, std::uint64_t line, const std::string& why);

    // The most triangles that one sweep tested, and the engines' counts summed.
    std::uint64_t mostTrianglesInOneSweep() const;
    // The most lines that one chunk of a block started so far held: up to 512, or, when
    // the engine orders sweeps, a thread's share of its block.
    std::size_t mostLinesInOneChunk() const { return mostChunkLines; }
    PhysicsStats stats() const;
    std::size_t threadCount() const { return workers.size() + 1; }

  private:
    // What a thread answers with, kept from chunk to chunk.
    struct ThreadState {
        explicit ThreadState(const PhysicsEngine& engine) : engine(engine) {}
        PhysicsEngine engine;
        std::vector<Sweep> sweeps;
        std::vector<SweepAnswer> answers;
        // A chunk's malformed lines (their index in the block) and why, when they get rows.
        std::vector<std::size_t> malformedAt;
        std::vector<std::string> malformedWhy;
        std::uint64_t mostTriangles = 0;
    };
    // One chunk's rows, and its first line that cannot be read (its end when all can).
    struct ChunkRows {
        std::string rows;
        std::size_t malformed = 0;
        std::size_t end = 0;
        std::string fault;
    };

    // Worker w's loop (w from 1): takes up each block as it starts, until stopping.
    void work(std::size_t worker);
    // Answers chunks of the current block until none is left.
    void takeChunks(ThreadState& state);
    void answerChunk(std::size_t chunk, ThreadState& state);

    const std::vector<Patch>& patches;
    // states[0] is the calling thread's, states[w] worker w's.
    std::vector<ThreadState> states;
    // Whether the engine orders the sweeps it is given (then a chunk a thread).
    bool ordered;
    bool malformedLineRows;
    std::vector<ChunkRows> chunks;
    // Rows kept by finish and not yet written.
    std::vector<std::string> ready;
    std::size_t readyCount = 0;

    // The block being answered; written by the calling thread only while no worker is
    // busy, under the lock.
    const InputLines* block = nullptr;
    std::uint64_t firstLine = 0;
    std::size_t chunkLength = 0;
    std::size_t chunkCount = 0;
    std::size_t mostChunkLines = 0;
    std::uint64_t generation = 0;
    bool stopping = false;
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> chunksDone{0};
    // The first exception of a chunk of the current block, under the lock.
    std::exception_ptr thrown;
    // Workers between taking up a block and leaving it.
    std::size_t busy = 0;
    std::mutex lock;
    std::condition_variable blockStarted;
    std::condition_variable workerLeft;
    // What each worker runs; it outlives the workers (the destructor joins them first).
    const std::function<void(std::size_t)> workEntry = [this](std::size_t w) { work(w); };
    std::vector<std::thread> workers;
};

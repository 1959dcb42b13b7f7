#include "Simulator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "InputLines.h"
#include "NumberText.h"
#include "SimOptions.h"
#include "SweepAnswering.h"
#include "SweepLine.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"
#include "world/TerrainWarnings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows are gathered and written in blocks of about this many bytes.
constexpr std::size_t outputBlock = 1 << 16;
// The sweep mode answers its lines in blocks of this many: enough, on a large terrain, for
// many of a block's sweeps to pass near another one of it, and for the threads to share.
constexpr std::size_t sweepBlock = std::size_t{1} << 16;

// What --stats sums up, besides the engine's own counts.
struct RunSummary {
    std::size_t triangles = 0;
    // Triangles that the contact tests leave out, whole or in part.
    std::size_t trianglesLeftOut = 0;
    std::size_t patches = 0;
    // Where the ball will misbehave: faces that point down, ground over the drop square at
    // or above the drop height, drop points with no ground below and those of them in holes.
    std::size_t trianglesFacingDown = 0;
    std::size_t trianglesAtDropHeight = 0;
    std::size_t dropPointsWithoutGround = 0;
    std::size_t dropPointsInHoles = 0;
    std::size_t dropPoints = 0;
    Clock::duration loadTime{};
    // Threads that built the terrain.
    std::size_t loadThreads = 1;
    std::uint64_t steps = 0;
    std::uint64_t mostTrianglesInOneStep = 0;
    Clock::duration wallTime{};
};

// Says in one line that the rows could not be written (standard output on a full disk, or
// closed), with the system's reason: errno of the write that failed, read before anything
// else can change it (the stream stops writing after its first failure).
int refuseOutput(std::ostream& err) {
    const int reason = errno;
    err << "trundleball-sim: cannot write its output (standard output): "
        << (reason != 0 ? std::strerror(reason) : "the write failed") << std::endl;
    return 1;
}

void flushBlock(std::string& text, std::ostream& out, bool always) {
    if (always || text.size() >= outputBlock) {
        out << text;
        text.clear();
    }
}

// stepName names one step ("step", or "sweep" for one line of the sweep mode).
void writeSummary(std::ostream& err, const char* stepName, const RunSummary& summary,
                  const PhysicsStats& stats) {
    const double steps = static_cast<double>(summary.steps);
    const double meanTriangles = summary.steps > 0 ? stats.trianglesTested / steps : 0.0;
    err << "terrain triangles: " << summary.triangles << "\n"
        << "triangles left out of the contact tests: " << summary.trianglesLeftOut << "\n"
        << "terrain patches: " << summary.patches << "\n"
        << "triangles facing down: " << summary.trianglesFacingDown << "\n"
        << "triangles at or above the drop height over the drop square: "
        << summary.trianglesAtDropHeight << "\n"
        << "drop points with no ground below: " << summary.dropPointsWithoutGround << " of "
        << summary.dropPoints << "\n"
        << "drop points in holes of the terrain: " << summary.dropPointsInHoles << "\n"
        << "terrain read and linked in: " << std::chrono::duration<double>(summary.loadTime).count()
        << " s, on " << summary.loadThreads << (summary.loadThreads == 1 ? " thread" : " threads")
        << "\n"
        << stepName << "s: " << summary.steps << "\n"
        << "bounces: " << stats.bounces << "\n"
        << "longest bounce chain in one " << stepName << ": " << stats.longestBounceChain << "\n"
        << "respawns: " << stats.respawns << " (at the bounce bound: " << stats.bounceBoundHits
        << ", after a flight beyond the range of floats: " << stats.nonFiniteRespawns
        << ", below or beside the terrain: " << stats.lostRespawns << ")\n"
        << "triangles tested per " << stepName << ": mean " << meanTriangles << ", max "
        << summary.mostTrianglesInOneStep << "\n"
        << "patches rejected by their box: " << stats.patchesRejectedByBox << "\n"
        << "triangles of the grid's list skipped by their time bound: "
        << stats.trianglesSkippedByBound << "\n"
        << "wall time: " << std::chrono::duration<double>(summary.wallTime).count() << " s"
        << std::endl;
}

int run(const SimOptions& options, const std::vector<Patch>& patches, PhysicsEngine& engine,
        RunSummary summary, std::ostream& out, std::ostream& err) {
    Ball ball;
    if (options.ball) {
        const std::array<float, 6>& b = *options.ball;
        ball.position = Vector3(b[0], b[1], b[2]);
        ball.velocity = Vector3(b[3], b[4], b[5]);
    }

    const Clock::time_point started = Clock::now();
    std::string text = "step,px,py,pz,vx,vy,vz\n";
    for (std::int64_t i = 1; i <= options.steps; ++i) {
        const std::uint64_t testedBefore = engine.getStats().trianglesTested;
        engine.step(ball, patches, options.dt);
        summary.mostTrianglesInOneStep = std::max(summary.mostTrianglesInOneStep,
                                                  engine.getStats().trianglesTested - testedBefore);

        text += std::to_string(i);
        text += ',';
        appendRow(text, {ball.position.x, ball.position.y, ball.position.z, ball.velocity.x,
                         ball.velocity.y, ball.velocity.z});
        flushBlock(text, out, false);
        // A run whose rows go nowhere ends at the first that does not.
        if (!out) {
            return refuseOutput(err);
        }
    }
    flushBlock(text, out, true);
    out.flush();
    if (!out) {
        return refuseOutput(err);
    }
    summary.steps = static_cast<std::uint64_t>(options.steps);
    summary.wallTime = Clock::now() - started;
    if (options.stats) {
        writeSummary(err, "step", summary, engine.getStats());
    }
    return 0;
}

int answerSweeps(const SimOptions& options, const std::vector<Patch>& patches,
                 PhysicsEngine& engine, RunSummary summary, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    const Clock::time_point started = Clock::now();
    std::streambuf& input = *in.rdbuf();
    out << "t,nx,ny,nz\n";
    out.flush();
    if (!out) {
        return refuseOutput(err);
    }
    // The lines are answered a block at a time, which lets the engine take the sweeps of a
    // part of a block in an order of its own (see earliestContacts), and lets the threads
    // take parts of it; the rows keep the lines' order. With more than one thread a full
    // block is answered on the workers while the calling thread reads the next one, writes
    // the rows of the one before, and then joins in.
    const std::size_t threads =
        options.threads > 0 ? options.threads : std::max<std::size_t>(1, Terrain::usableCores());
    // The block being read, the one being answered meanwhile, and a spare one. Each holds
    // at most about InputLines::blockBytes and a line begun of at most longestSweepLine
    // bytes, so that the memory does not grow with the input. They outlive the answering:
    // a return or an exception while a block is in flight leaves the workers to end it
    // (the destructor joins them) on lines that are still there.
    InputLines filling(longestSweepLine);
    InputLines inFlight(longestSweepLine);
    InputLines spare(longestSweepLine);
    SweepAnswering answering(engine, threads, patches, options.malformedLineRows);
    std::uint64_t answered = 0;
    std::string fault;
    // After the rows of the lines before it: a line that cannot be read ends the mode.
    const auto refuseLine = [&] {
        answering.writeRows(out);
        out.flush();
        err << "trundleball-sim: " << fault
            << "; expected seven finite numbers \"sx sy sz ex ey ez r\", r not negative"
            << std::endl;
        return 1;
    };
    // After the rows of the lines read whole: the input that could not be read.
    const auto refuseInput = [&](const std::string& why) {
        answering.writeRows(out);
        out.flush();
        err << "trundleball-sim: standard input, line " << answered + 1 << ": cannot read: " << why
            << std::endl;
        return 1;
    };
    // Writes the rows kept; false (after the message) when they cannot be written, which
    // ends the mode at once, however much input follows.
    int outputStatus = 0;
    const auto writeRows = [&](bool flush) {
        answering.writeRows(out);
        if (flush) {
            out.flush();
        }
        if (!out) {
            outputStatus = refuseOutput(err);
            return false;
        }
        return true;
    };
    // Starts answering the block's whole lines, numbered on from the lines before.
    const auto startAnswering = [&](const InputLines& block) {
        answering.start(block, answered);
        answered += block.size();
    };
    // Answers the whole lines of `filling` and writes their rows; a line begun stays. A
    // block of no whole line is left as it is: a long line that arrives in many pieces is
    // not copied from block to block each time the input pauses.
    const auto answerFilling = [&] {
        if (filling.size() == 0) {
            return true;
        }
        startAnswering(filling);
        const bool readable = answering.finish(fault);
        filling.continueInto(spare);
        std::swap(filling, spare);
        if (readable) {
            answering.writeRows(out);
        }
        return readable;
    };
    // A program that writes a line and waits for its row gets it: whenever no further
    // input is ready (the stream's buffer is empty and the pipe, terminal or file behind
    // it has nothing waiting), the lines read so far are answered and their rows written
    // out. While input streams, the blocks fill as before.
    while (true) {
        const InputLines::Read read = filling.readWaiting(input, sweepBlock);
        // (Kept before the block's whole lines move on with answerFilling.)
        const std::string readFailure = filling.readFailure();
        if (!answering.finish(fault)) {
            return refuseLine();
        }
        if (read == InputLines::Read::blockFull && answering.threadCount() > 1) {
            std::swap(inFlight, filling);
            inFlight.continueInto(filling);
            startAnswering(inFlight);
            if (!writeRows(false)) {
                return outputStatus;
            }
            continue;
        }
        answering.writeRows(out);
        if (!answerFilling()) {
            return refuseLine();
        }
        if (read == InputLines::Read::lineTooLong) {
            fault =
                "standard input, line " + std::to_string(answered + 1) + ": " + sweepLineTooLong();
            return refuseLine();
        }
        if (read == InputLines::Read::readFailed) {
            return refuseInput(readFailure);
        }
        if (read == InputLines::Read::blockFull) {
            if (!writeRows(false)) {
                return outputStatus;
            }
            continue;
        }
        if (!writeRows(true)) {
            return outputStatus;
        }
        if (!filling.waitForInput(input)) {
            if (!filling.readFailure().empty()) {
                return refuseInput(filling.readFailure());
            }
            // The last line, when it has no line end.
            if (!answerFilling()) {
                return refuseLine();
            }
            break;
        }
    }
    if (!writeRows(true)) {
        return outputStatus;
    }
    summary.steps = answered;
    summary.mostTrianglesInOneStep = answering.mostTrianglesInOneSweep();
    summary.wallTime = Clock::now() - started;
    if (options.stats) {
        PhysicsStats stats = engine.getStats();
        stats.add(answering.stats());
        writeSummary(err, "sweep", summary, stats);
    }
    return 0;
}

// The sweep mode. The memory it runs out of, past the terrain's, is that of its lines:
// the message names them, not the terrain.
int sweep(const SimOptions& options, const std::vector<Patch>& patches, PhysicsEngine& engine,
          RunSummary summary, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        return answerSweeps(options, patches, engine, summary, in, out, err);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    out.flush();
    err << "trundleball-sim: standard input: not enough memory to answer the sweep lines"
        << std::endl;
    return 1;
}

int simulate(const SimOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    // The terrain, read and checked whole before anything is built from it.
    const Clock::time_point loadStarted = Clock::now();
    std::unique_ptr<Terrain> terrain;
    try {
        terrain =
            std::make_unique<Terrain>(readMeshFile(options.meshPath, RecordCount::atLeastOne));
    } catch (const MeshFileError& error) {
        err << "trundleball-sim: " << error.what();
        // A file that does not open is most often the default one, looked for in the
        // working folder.
        if (error.record() == 0) {
            err << " (--mesh FILE names the terrain, for example --mesh data/testfile.txt; "
                   "without it ./testfile.txt is read)";
        }
        err << std::endl;
        return 1;
    }
    RunSummary summary;
    summary.loadTime = Clock::now() - loadStarted;
    summary.triangles = terrain->triangleCount();
    summary.trianglesLeftOut = terrain->leftOutCount();
    if (summary.trianglesLeftOut > 0) {
        err << "trundleball-sim: " << options.meshPath << ": " << terrain->leftOutSummary()
            << std::endl;
    }
    const TerrainWarnings warnings = TerrainWarnings::of(terrain->getPatches());
    for (const std::string& line : warnings.lines()) {
        err << "trundleball-sim: " << options.meshPath << ": " << line << "\n";
    }
    err.flush();
    summary.trianglesFacingDown = warnings.downFacingCount();
    summary.trianglesAtDropHeight = warnings.highGroundCount();
    summary.dropPointsWithoutGround = warnings.uncoveredDropPointCount();
    summary.dropPointsInHoles = warnings.holeCount();
    summary.dropPoints = warnings.dropPointCount();
    summary.patches = terrain->getPatches().size();
    summary.loadThreads = terrain->buildThreads();

    // The engine seeds its generator of drops from the clock; a given seed replaces that.
    PhysicsEngine engine;
    if (options.seed) {
        engine.seedDrops(*options.seed);
    }
    engine.setBruteForce(options.bruteForce);
    // Brute force searches without the index: it is not even built.
    if (!options.bruteForce) {
        engine.searchWith(terrain->triangleIndex());
    }

    if (options.mode == SimOptions::Mode::sweep) {
        return sweep(options, terrain->getPatches(), engine, summary, in, out, err);
    }
    return run(options, terrain->getPatches(), engine, summary, out, err);
}

}  // namespace

int runSimulator(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    const SimCommandLine commandLine = parseSimCommandLine(argc, argv, out, err);
    if (!commandLine.options) {
        return commandLine.exitStatus;
    }
    // A terrain too large for the memory at hand (its triangles, or the collision search's
    // data over them) is an error of that file, not an abort.
    const std::string& meshPath = commandLine.options->meshPath;
    try {
        return simulate(*commandLine.options, in, out, err);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // A size beyond what a vector can hold: memory too.
    } catch (const std::exception& error) {
        // Whatever else loading throws ends as one line naming the file, not an abort.
        out.flush();
        err << "trundleball-sim: " << meshPath << ": cannot load: " << error.what() << std::endl;
        return 1;
    }
    out.flush();
    err << "trundleball-sim: " << meshPath
        << ": not enough memory to load this terrain and search it" << std::endl;
    return 1;
}

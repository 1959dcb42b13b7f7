#include "Simulator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "NumberText.h"
#include "SimOptions.h"
#include "SweepLine.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows are gathered and written in blocks of about this many bytes.
constexpr std::size_t outputBlock = 1 << 16;
// The sweep mode answers its lines in blocks of this many: enough, on a large terrain, for
// many of a block's sweeps to pass near another one of it.
constexpr std::size_t sweepBlock = std::size_t{1} << 16;

// What --stats sums up, besides the engine's own counts.
struct RunSummary {
    std::size_t triangles = 0;
    // Triangles that the contact tests leave out, whole or in part.
    std::size_t trianglesLeftOut = 0;
    std::size_t patches = 0;
    Clock::duration loadTime{};
    // Threads that built the terrain.
    std::size_t loadThreads = 1;
    std::uint64_t steps = 0;
    std::uint64_t mostTrianglesInOneStep = 0;
    Clock::duration wallTime{};
};

void appendRow(std::string& text, std::initializer_list<float> values) {
    bool first = true;
    for (float v : values) {
        if (!first) {
            text += ',';
        }
        first = false;
        appendFloat(text, v);
    }
    text += '\n';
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
        << "terrain read and linked in: " << std::chrono::duration<double>(summary.loadTime).count()
        << " s, on " << summary.loadThreads << (summary.loadThreads == 1 ? " thread" : " threads")
        << "\n"
        << stepName << "s: " << summary.steps << "\n"
        << "bounces: " << stats.bounces << "\n"
        << "longest bounce chain in one " << stepName << ": " << stats.longestBounceChain << "\n"
        << "respawns: " << stats.respawns << " (at the bounce bound: " << stats.bounceBoundHits
        << ", after a flight beyond the range of floats: " << stats.nonFiniteRespawns << ")\n"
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
    }
    flushBlock(text, out, true);
    out.flush();
    summary.steps = static_cast<std::uint64_t>(options.steps);
    summary.wallTime = Clock::now() - started;
    if (options.stats) {
        writeSummary(err, "step", summary, engine.getStats());
    }
    return out ? 0 : 1;
}

int sweep(const SimOptions& options, const std::vector<Patch>& patches, PhysicsEngine& engine,
          RunSummary summary, std::istream& in, std::ostream& out, std::ostream& err) {
    const Clock::time_point started = Clock::now();
    std::string text = "t,nx,ny,nz\n";
    // The lines are answered a block at a time, which lets the engine take the sweeps of a
    // block in an order of its own (see earliestContacts); the rows keep the lines' order.
    std::vector<Sweep> block;
    std::vector<SweepAnswer> answers;
    const auto answerBlock = [&] {
        engine.earliestContacts(block, patches, answers);
        for (const SweepAnswer& answer : answers) {
            summary.mostTrianglesInOneStep =
                std::max(summary.mostTrianglesInOneStep, answer.trianglesTested);
            appendRow(text, {answer.t, answer.normal.x, answer.normal.y, answer.normal.z});
            flushBlock(text, out, false);
        }
        block.clear();
    };
    // A program that writes a line and waits for its row gets it: whenever no further
    // input is ready (the stream's buffer is empty and the pipe or terminal behind it has
    // nothing waiting), the lines read so far are answered and their rows written out.
    // While input streams, the blocks fill as before.
    const auto answerIfInputWaits = [&] {
        if (in.rdbuf()->in_avail() <= 0) {
            answerBlock();
            flushBlock(text, out, true);
            out.flush();
        }
    };
    answerIfInputWaits();
    std::string line;
    std::uint64_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string fault;
        const std::optional<SweepLine> query = parseSweepLine(line, &fault);
        if (!query) {
            // Every line before this one is answered first.
            answerBlock();
            flushBlock(text, out, true);
            out.flush();
            err << "trundleball-sim: standard input, line " << lineNumber << ": " << fault
                << "; expected seven finite numbers \"sx sy sz ex ey ez r\", r not negative"
                << std::endl;
            return 1;
        }
        block.push_back({Vector3(query->start[0], query->start[1], query->start[2]),
                         Vector3(query->end[0], query->end[1], query->end[2]), query->radius});
        if (block.size() == sweepBlock) {
            answerBlock();
        }
        answerIfInputWaits();
    }
    answerBlock();
    flushBlock(text, out, true);
    out.flush();
    summary.steps = lineNumber;
    summary.wallTime = Clock::now() - started;
    if (options.stats) {
        writeSummary(err, "sweep", summary, engine.getStats());
    }
    return out ? 0 : 1;
}

int simulate(const SimOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    // The terrain, read and checked whole before anything is built from it.
    const Clock::time_point loadStarted = Clock::now();
    std::unique_ptr<Terrain> terrain;
    try {
        terrain =
            std::make_unique<Terrain>(readMeshFile(options.meshPath, RecordCount::atLeastOne));
    } catch (const MeshFileError& error) {
        err << "trundleball-sim: " << error.what() << std::endl;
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
    summary.patches = terrain->getPatches().size();
    summary.loadThreads = terrain->buildThreads();

    // The engine seeds the random generator; a given seed replaces that.
    PhysicsEngine engine;
    if (options.seed) {
        std::srand(*options.seed);
    }
    engine.setBruteForce(options.bruteForce);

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
    try {
        return simulate(*commandLine.options, in, out, err);
    } catch (const std::bad_alloc&) {
        out.flush();
        err << "trundleball-sim: " << commandLine.options->meshPath
            << ": not enough memory to load this terrain and search it" << std::endl;
        return 1;
    }
}

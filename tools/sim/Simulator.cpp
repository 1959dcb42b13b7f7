#include "Simulator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "NumberText.h"
#include "OutputFailure.h"
#include "SimOptions.h"
#include "SweepPipeline.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "tools/TextBlocks.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"
#include "world/TerrainWarnings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows are gathered and written in blocks of about this many bytes.
constexpr std::size_t outputBlock = 1 << 16;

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

void flushBlock(std::string& text, std::ostream& out, bool always) {
    writeWhenFull(text, outputBlock, always, [&out](const std::string& block) { out << block; });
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
    out << "t,nx,ny,nz\n";
    out.flush();
    if (!out) {
        return refuseOutput(err);
    }
    const std::size_t threads =
        options.threads > 0 ? options.threads : std::max<std::size_t>(1, Terrain::usableCores());
    SweepPipeline pipeline(engine, threads, patches, options.malformedLineRows, in, out, err);
    if (const int status = pipeline.run(); status != 0) {
        return status;
    }
    summary.steps = pipeline.linesAnswered();
    summary.mostTrianglesInOneStep = pipeline.answers().mostTrianglesInOneSweep();
    summary.wallTime = Clock::now() - started;
    if (options.stats) {
        PhysicsStats stats = engine.getStats();
        stats.add(pipeline.answers().stats());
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

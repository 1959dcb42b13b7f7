// The public ball against the simulator's run mode, and the library's errors and warnings
// against the simulator's messages for the same faults.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "SimulatorRun.h"
#include "trundleball/trundleball.h"

namespace {

using trundleball::Ball;
using trundleball::Error;
using trundleball::Terrain;

const std::string defaultTerrain = std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt";

bool sameBits(const std::array<float, 3>& a, const std::vector<float>& row, std::size_t from) {
    return std::memcmp(a.data(), row.data() + from, sizeof(float) * 3) == 0;
}

// The rows of `run --seed` for several seeds, starts and time steps (long enough that the
// ball is dropped anew several times), step by step.
TEST(PublicBall, StepsAsTheSimulatorsRunModeWithTheSameSeed) {
    struct Case {
        unsigned seed;
        const char* dt;
        double seconds;
        std::array<float, 3> position, velocity;
    };
    const Case cases[] = {
        {0, "0.016666666666666666", 1.0 / 60.0, {10, 10, 2}, {0, 5, 0}},
        {7, "0.1", 0.1, {10, 10, 2}, {0, 5, 0}},
        {99, "0.02", 0.02, {0.5f, 3.0f, -1.25f}, {2.0f, 0.0f, -1.0f}},
        {2026, "0.01", 0.01, {-15.0f, 8.0f, 12.0f}, {0, 0, 0}},
        {4294967295u, "0.05", 0.05, {3.0f, 1e6f, 3.0f}, {0, -1e3f, 0}},
    };
    const Terrain terrain = Terrain::load(defaultTerrain);
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::vector<std::string> words = {"run", "--mesh", defaultTerrain, "--seed",
                                          std::to_string(c.seed), "--dt", c.dt, "--steps", "20000",
                                          "--ball"};
        for (const float v : c.position) words.push_back(floatText(v));
        for (const float v : c.velocity) words.push_back(floatText(v));
        const SimulatorRun run = runSimulatorProgram(words, "");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::vector<float>> rows = csvRows(run.out);
        ASSERT_EQ(rows.size(), 20000u);

        Ball ball(terrain, c.seed);
        // Another ball on the same terrain, stepped in between, draws nothing from it.
        Ball other(terrain, c.seed + 1);
        ball.place(c.position, c.velocity);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ball.step(c.seconds);
            other.step(c.seconds);
            ASSERT_TRUE(sameBits(ball.position(), rows[i], 1) && sameBits(ball.velocity(), rows[i], 4))
                << "step " << i + 1;
        }
        EXPECT_GT(ball.drops(), 0u);
    }
}

// What the simulator writes after "trundleball-sim: " for a terrain that it cannot use
// (its first line), without the hint about --mesh.
std::string simulatorFault(const std::string& meshPath) {
    const SimulatorRun run = runSimulatorProgram({"run", "--mesh", meshPath, "--steps", "1"}, "");
    EXPECT_EQ(run.status, 1);
    std::string line = run.err.substr(0, run.err.find('\n'));
    const std::string prefix = "trundleball-sim: ";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    line.erase(0, prefix.size());
    const std::size_t hint = line.find(" (--mesh FILE names the terrain");
    return hint == std::string::npos ? line : line.substr(0, hint);
}

std::string loadFault(const std::string& path) {
    try {
        Terrain::load(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

// A ball moved from takes a copy assigned to it, and is then the copy: same place, same
// velocity, same drops to come.
TEST(PublicBall, AMovedFromBallTakesACopy) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    Ball source(terrain, 5);
    source.place({1.5f, 4.0f, -2.0f}, {0.5f, 0.0f, 0.25f});
    Ball moved(terrain, 9);
    Ball taker(std::move(moved));
    moved = source;
    for (int i = 0; i < 600; ++i) {
        moved.step(1.0 / 60.0);
        source.step(1.0 / 60.0);
    }
    EXPECT_EQ(moved.position(), source.position());
    EXPECT_EQ(moved.velocity(), source.velocity());
    EXPECT_EQ(moved.drops(), source.drops());
}

TEST(PublicErrors, AMeshFileThatCannotBeUsedGivesTheSimulatorsMessage) {
    const std::string folder = scratchFolder("bad-meshes" + std::to_string(getpid()));
    const std::vector<std::pair<std::string, std::string>> files = {
        {"word.txt", "0 0 0 1 0 0 0 0 1\n1 1 x 0 0 0 0 0 0\n"},
        {"short.txt", "0 0 0 1 0 0 0 0\n"},
        {"empty.txt", ""},
        {"huge.txt", "0 0 0 1 0 0 0 0 1e39\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::ofstream(folder + "/" + name) << text;
        const std::string path = folder + "/" + name;
        EXPECT_EQ(loadFault(path), simulatorFault(path));
    }
    EXPECT_EQ(loadFault(folder + "/missing.txt"), simulatorFault(folder + "/missing.txt"));
    EXPECT_EQ(loadFault(folder), simulatorFault(folder));
}

TEST(PublicErrors, ASweepThatCannotBeUsedGivesTheSimulatorsReason) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    struct Case {
        trundleball::Sweep sweep;
        const char* line;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{{0, 1, 0}, {0, 0, 0}, -1.0f}, "0 1 0 0 0 0 -1\n"},
        {{{0, 1, 0}, {0, 0, 0}, -1e-30f}, "0 1 0 0 0 0 -1e-30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SimulatorRun run = runSimulatorProgram({"sweep", "--mesh", defaultTerrain}, c.line);
        ASSERT_EQ(run.status, 1);
        const std::string simulator = run.err.substr(run.err.find("line 1: ") + 8);
        std::string library;
        try {
            terrain.sweep(c.sweep);
        } catch (const Error& error) {
            library = error.what();
        }
        EXPECT_EQ(library + "\n", simulator);
        std::vector<trundleball::Sweep> batch(5, {{0, 1, 0}, {0, 0, 0}, 0.1f});
        batch[3] = c.sweep;
        try {
            terrain.sweep(batch);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ("sweep 3: " + library, error.what());
        }
    }
    EXPECT_THROW(terrain.sweep({{inf, 0, 0}, {0, 0, 0}, 0.1f}), Error);
    EXPECT_THROW(terrain.sweep({{0, 0, 0}, {0, std::nanf(""), 0}, 0.1f}), Error);
}

TEST(PublicErrors, CornerArraysAndBallsThatCannotBeUsedThrow) {
    EXPECT_THROW(Terrain(std::vector<float>{}), Error);
    EXPECT_THROW(Terrain(std::vector<float>(10, 0.0f)), Error);
    std::vector<float> corners = {0, 0, 1, 0, 0, 0, 1, 0, 0};
    corners[4] = std::numeric_limits<float>::infinity();
    EXPECT_THROW(Terrain{corners}, Error);
    corners[4] = 0.0f;
    Ball ball(Terrain{corners}, 1);
    EXPECT_THROW(ball.step(0.0), Error);
    EXPECT_THROW(ball.step(-1.0), Error);
    EXPECT_THROW(ball.step(std::nan("")), Error);
    EXPECT_THROW(ball.place({0, std::nanf(""), 0}, {0, 0, 0}), Error);
}

// The load warnings of a terrain with faults of each kind are the simulator's lines.
TEST(PublicWarnings, AreTheSimulatorsLines) {
    const std::string folder = scratchFolder("warnings" + std::to_string(getpid()));
    // One triangle facing down over the drop square, one with collinear corners, one whose
    // corner stands above the drop height, and a small patch of ground: most drop points
    // have no ground.
    const std::vector<float> corners = {
        0, 1, 1,   0, 1, 0,   1, 1, 0,     // faces up
        1, 1, 0,   0, 1, 0,   0, 1, 1,     // faces down
        0, 2, 0,   1, 2, 0,   2, 2, 0,     // collinear
        3, 0, 4,   3, 12, 3,  4, 0, 3,     // a spike through the drop height
    };
    std::ofstream file(folder + "/mesh.txt");
    for (std::size_t i = 0; i < corners.size(); ++i) {
        file << floatText(corners[i]) << ((i + 1) % 3 == 0 ? "\n" : " ");
    }
    file.close();
    const std::string path = folder + "/mesh.txt";
    const SimulatorRun run = runSimulatorProgram({"run", "--mesh", path, "--steps", "1"}, "");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> simulatorLines;
    std::istringstream err(run.err);
    const std::string prefix = "trundleball-sim: " + path + ": ";
    for (std::string line; std::getline(err, line);) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        simulatorLines.push_back(line.substr(prefix.size()));
    }
    const Terrain terrain{corners};
    const trundleball::LoadWarnings& warnings = terrain.warnings();
    EXPECT_EQ(warnings.lines, simulatorLines);
    EXPECT_EQ(Terrain::load(path).warnings().lines, simulatorLines);
    EXPECT_EQ(warnings.trianglesLeftOut, 1u);
    EXPECT_EQ(warnings.trianglesFacingDown, 1u);
    EXPECT_EQ(warnings.trianglesAtDropHeight, 1u);
    EXPECT_EQ(warnings.dropPoints, 41u * 41u);
    EXPECT_GT(warnings.dropPointsWithoutGround, 41u * 41u - 10u);
    EXPECT_TRUE(Terrain::load(defaultTerrain).warnings().lines.empty());
}

}  // namespace

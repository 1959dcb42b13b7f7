// The simulator run in-process on small mesh files: the rows of run and sweep, the
// summary of --stats, and the errors of a terrain or an input line that cannot be used.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "NumberText.h"
#include "Simulator.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"
#include "world/World.h"

namespace {

// The record 0 0 0 1 0 0 0 0 1 is the triangle V0 = (1, 0, 0), V1 = (0, 0, 0),
// V2 = (0, 0, 1) with the normal (0, 1, 0).
constexpr const char* flatTriangle = "0 0 0 1 0 0 0 0 1\n";
// A square of two triangles from (-25, 0, -25) to (25, 0, 25), normals up: ground below
// every drop point, so that no load warning is written.
constexpr const char* flatSquare =
    "-25 0 -25 25 0 -25 -25 0 25\n"
    "25 0 25 -25 0 25 25 0 -25\n";

// The mesh files this process has written, removed when it exits, so that runs of the
// tests leave nothing behind in the temporary folder.
struct WrittenFiles {
    std::vector<std::string> paths;
    ~WrittenFiles() {
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};
WrittenFiles writtenFiles;

// A file of the test's own: ctest runs the tests side by side in one temporary folder.
std::string writeMesh(const std::string& name, const std::string& text) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "/sim-" + test->test_suite_name() + "-" +
                             test->name() + "-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << text;
    writtenFiles.paths.push_back(path);
    return path;
}

struct SimResult {
    int status;
    std::string out;
    std::string err;
};

SimResult simulate(std::vector<std::string> words, const std::string& input = "") {
    words.insert(words.begin(), "trundleball-sim");
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runSimulator(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<float> numbersOf(const std::string& row) {
    std::vector<float> numbers;
    std::istringstream in(row);
    for (std::string word; std::getline(in, word, ',');) {
        numbers.push_back(*parseFloat(word));
    }
    return numbers;
}

// ---------------------------------------------------------------------------------------
// run

TEST(SimulatorRun, PrintsTheHeaderAndOneRowPerStepNumberedFromOne) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    const SimResult r = simulate({"run", "--mesh", mesh, "--steps", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "step,px,py,pz,vx,vy,vz");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].substr(0, rows[i].find(',')), std::to_string(i));
        EXPECT_EQ(numbersOf(rows[i]).size(), 7u) << rows[i];
    }
    EXPECT_TRUE(r.err.empty());
}

TEST(SimulatorRun, WithNoStepsPrintsTheHeaderOnly) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    const SimResult r = simulate({"run", "--mesh", mesh, "--steps", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "step,px,py,pz,vx,vy,vz\n");
}

// The rows hold the ball's exact floats: the same as stepping the engine directly, over
// bounces and a respawn, which the seed makes repeatable.
TEST(SimulatorRun, RowsReadBackAsTheBallsExactState) {
    const std::string text = flatSquare;
    const std::string mesh = writeMesh("square.txt", text);
    const SimResult r = simulate({"run", "--mesh", mesh, "--ball", "0.5", "1", "0.25", "0.3", "-2",
                                  "0", "--dt", "0.01", "--steps", "1500", "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 1501u);

    std::istringstream meshText(text);
    const Terrain terrain(readMeshRecords(meshText, "square", RecordCount::atLeastOne));
    PhysicsEngine engine;
    engine.seedDrops(7);
    Ball ball;
    ball.position = Vector3(0.5f, 1.0f, 0.25f);
    ball.velocity = Vector3(0.3f, -2.0f, 0.0f);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        engine.step(ball, terrain.getPatches(), 0.01);
        const std::vector<float> n = numbersOf(rows[i]);
        ASSERT_EQ(n.size(), 7u);
        const Vector3 position(n[1], n[2], n[3]);
        const Vector3 velocity(n[4], n[5], n[6]);
        // Exact equality; -0 and 0 are told apart by the text itself.
        ASSERT_TRUE(position == ball.position && velocity == ball.velocity)
            << "step " << i << ": " << rows[i];
    }
    EXPECT_GT(engine.getStats().bounces, 0u);
    EXPECT_GT(engine.getStats().respawns, 0u);
}

TEST(SimulatorRun, StartsFromTheGivenBall) {
    // High over a small triangle: free flight from (0.25, 25, 0.5) at (0, -1, 0) for one
    // second, to 25 - 1 - 4.9 (in float) at -1 - 9.8, still above it. (Beside it, and not
    // moving back, the ball would be dropped anew.)
    const std::string mesh = writeMesh("triangle.txt", flatTriangle);
    const SimResult r = simulate({"run", "--mesh", mesh, "--ball", "0.25", "25", "0.5", "0", "-1",
                                  "0", "--dt", "1", "--steps", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).at(1), "1,0.25,19.1,0.5,0,-10.8,0");
}

TEST(SimulatorRun, StatsSumUpTheRunOnStandardError) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    const SimResult r = simulate({"run", "--mesh", mesh, "--ball", "0", "0.5", "0", "0", "-3", "0",
                                  "--steps", "30", "--stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 31u);
    for (const char* expected :
         {"terrain triangles: 2\n", "terrain patches: 1\n", "terrain read and linked in: ",
          "steps: 30\n", "bounces: ", "longest bounce chain in one step: ", "respawns: ",
          "triangles tested per step: mean ", "patches rejected by their box: ", "wall time: "}) {
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << " in\n" << r.err;
    }
}

// Five units beside the square (its edge at x 25) and moving away: nothing can bring the
// ball back, so it is dropped anew at once, and the summary counts that drop apart.
TEST(SimulatorRun, StatsCountABallBesideTheTerrainDroppedAnew) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    const SimResult r = simulate({"run", "--mesh", mesh, "--ball", "30", "5", "0", "1", "0", "0",
                                  "--steps", "1", "--stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<float> row = numbersOf(lines(r.out).at(1));
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[2], 10.0f) << "not dropped anew: " << lines(r.out).at(1);
    EXPECT_NE(r.err.find("respawns: 1 (at the bounce bound: 0, after a flight beyond the range "
                         "of floats: 0, below or beside the terrain: 1)\n"),
              std::string::npos)
        << r.err;
}

// ---------------------------------------------------------------------------------------
// sweep

TEST(SimulatorSweep, PrintsTheEarliestContactPerLine) {
    const std::string mesh = writeMesh("triangle.txt", flatTriangle);
    const SimResult r = simulate({"sweep", "--mesh", mesh},
                                 "0.2 0.5 0.2 0.2 -0.5 0.2 0.1\n"  // onto the face at 0.4
                                 "0.2 -0.5 0.2 0.2 0.5 0.2 0.1\n"  // from behind: none
                                 "5 5 5 6 6 6 0.1\n"               // far away: none
                                 "0 0.6 0 0 -0.4 0 0.1\n");        // onto corner V1 at 0.5
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "t,nx,ny,nz");
    EXPECT_NEAR(numbersOf(rows[1])[0], 0.4f, 1e-6f);
    EXPECT_EQ(rows[1].substr(rows[1].find(',')), ",0,1,0");
    EXPECT_EQ(rows[2], "1,0,1,0");
    EXPECT_EQ(rows[3], "1,0,1,0");
    EXPECT_EQ(rows[4], "0.5,0,1,0");
}

// Beside a corner 200 units out, outside both edges that meet there: the ball passes the
// corner (200, 0, 0) 0.05 units off in z and 0.0008 in x, and touches it when the centre
// is at sqrt(0.1^2 - 0.05^2 - 0.0008^2) above it, at t = (1 - 0.0865988) / 2. (Squaring the
// world coordinates first, V^2 + P^2 - 2 P V, loses the contact there altogether.)
TEST(SimulatorSweep, TouchesACorner200UnitsOutAsAtTheOrigin) {
    const std::string mesh = writeMesh("far-corner.txt", "200 0 10  200 0 0  210 0 0\n");
    const SimResult r =
        simulate({"sweep", "--mesh", mesh}, "199.9992 1 -0.05 199.9992 -1 -0.05 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<float> contact = numbersOf(rows[1]);
    ASSERT_EQ(contact.size(), 4u);
    EXPECT_NEAR(contact[0], 0.4567006, 1e-5);
    // The corner's smoothed normal points up: it belongs to the one triangle.
    EXPECT_EQ(rows[1].substr(rows[1].find(',')), ",0,1,0");
}

// A field of 20 x 20 triangles with heights from 0 to 4, and sweep lines of many kinds
// over it, most of them onto it.
std::string fieldMesh() {
    std::string meshText;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            const int h = (i * 7 + j * 3) % 5;
            meshText += std::to_string(i) + " " + std::to_string(h) + " " + std::to_string(j + 1) +
                        " " + std::to_string(i) + " 0 " + std::to_string(j) + " " +
                        std::to_string(i + 1) + " 1 " + std::to_string(j) + "\n";
        }
    }
    return writeMesh("field.txt", meshText);
}

std::string fieldSweeps(int count) {
    std::string input;
    for (int n = 0; n < count; ++n) {
        const double x = (n * 37 % 2000) / 100.0;
        const double z = (n * 53 % 2000) / 100.0;
        const double r = 0.05 + (n % 7) * 0.05;
        input += std::to_string(x) + " 6 " + std::to_string(z) + " " + std::to_string(x + 0.3) +
                 " -1 " + std::to_string(z - 0.2) + " " + std::to_string(r) + "\n";
    }
    return input;
}

// The text up to and without line `line` (counted from 1), that line replaced by one that
// cannot be read, and one more line after it.
std::string brokenAtLine(const std::string& input, std::size_t line) {
    std::size_t end = 0;
    for (std::size_t i = 1; i < line; ++i) {
        end = input.find('\n', end) + 1;
    }
    return input.substr(0, end) + "1 2 3 4 5 six 0.1\n" + "0 1 0 0 -1 0 0.1\n";
}

// The threads give the rows of one thread, byte for byte, on a terrain and lines of many
// kinds; a line that cannot be read ends the output after every row before it, with that
// line's number, as on one. The cases: input within one block, cut into chunks that the
// threads share (and brute force the same), the line in the middle of a later share; and
// input past the first block, where the workers answer a block while the next one is read,
// the line in the block answered meanwhile and in the block read last.
struct ThreadRowsCase {
    const char* name;
    std::size_t lineCount;
    std::vector<const char*> threads;
    bool alsoBruteForce;
    std::vector<std::size_t> brokenLines;  // counted from 1
    const char* brokenThreads;
};

TEST(SimulatorSweep, ThreadsGiveTheRowsOfOneThread) {
    const ThreadRowsCase cases[] = {
        {"withinOneBlock", 9000, {"2", "4", "7"}, true, {6751}, "4"},
        {"blocksAnsweredWhileTheNextIsRead", 150000, {"2", "5"}, false, {100001, 140001}, "5"},
    };
    const std::string mesh = fieldMesh();
    for (const ThreadRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = fieldSweeps(c.lineCount);
        const SimResult one = simulate({"sweep", "--mesh", mesh, "--threads", "1"}, input);
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(lines(one.out).size(), c.lineCount + 1);
        for (const char* threads : c.threads) {
            const SimResult many = simulate({"sweep", "--mesh", mesh, "--threads", threads}, input);
            EXPECT_EQ(many.status, 0) << many.err;
            EXPECT_EQ(many.out, one.out) << threads << " threads";
        }
        if (c.alsoBruteForce) {
            const SimResult brute =
                simulate({"sweep", "--mesh", mesh, "--threads", "4", "--brute-force"}, input);
            EXPECT_EQ(brute.out, one.out);
        }
        for (const std::size_t line : c.brokenLines) {
            SCOPED_TRACE("broken at line " + std::to_string(line));
            const std::string broken = brokenAtLine(input, line);
            const SimResult stopOne = simulate({"sweep", "--mesh", mesh, "--threads", "1"}, broken);
            const SimResult stopMany =
                simulate({"sweep", "--mesh", mesh, "--threads", c.brokenThreads}, broken);
            EXPECT_EQ(stopOne.status, 1);
            EXPECT_EQ(stopMany.status, 1);
            EXPECT_EQ(stopMany.out, stopOne.out);
            EXPECT_EQ(stopMany.err, stopOne.err);
            EXPECT_EQ(stopMany.out, one.out.substr(0, stopMany.out.size()));
            EXPECT_EQ(lines(stopMany.out).size(), line);
            EXPECT_NE(stopMany.err.find("line " + std::to_string(line) +
                                        ": \"six\" is not a finite decimal number"),
                      std::string::npos)
                << stopMany.err;
        }
    }
}

TEST(SimulatorSweep, WithNoInputPrintsTheHeaderOnly) {
    const std::string mesh = writeMesh("triangle.txt", flatTriangle);
    const SimResult r = simulate({"sweep", "--mesh", mesh});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "t,nx,ny,nz\n");
}

TEST(SimulatorSweep, AMalformedLineStopsWithItsNumber) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    const SimResult r =
        simulate({"sweep", "--mesh", mesh},
                 "5 5 5 6 6 6 0.1\n5 5 5 6 6 6 0.1\n5 5 5 6 6 0.1\n5 5 5 6 6 6 0.1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.out).size(), 3u);  // the header and the two lines before
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
}

// The lines are answered in blocks: past the first block, every line still gets its own
// row, in order, and a malformed one still stops the run after the rows of all before it.
TEST(SimulatorSweep, AnswersEveryLineOfManyBlocksInOrder) {
    const std::string mesh = writeMesh("triangle.txt", flatTriangle);
    constexpr int lineCount = 70000;
    std::string input;
    for (int i = 0; i < lineCount; ++i) {
        // Onto the face at 0.4 on every third line, far from it on the others.
        input += i % 3 == 0 ? "0.2 0.5 0.2 0.2 -0.5 0.2 0.1\n" : "5 5 5 6 6 6 0.1\n";
    }
    const SimResult r =
        simulate({"sweep", "--mesh", mesh, "--threads", "3"}, input + "5 5 5 6 6 0.1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line " + std::to_string(lineCount + 1)), std::string::npos) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(lineCount) + 1);
    for (int i = 0; i < lineCount; ++i) {
        const float t = numbersOf(rows[static_cast<std::size_t>(i) + 1])[0];
        if (i % 3 == 0) {
            ASSERT_NEAR(t, 0.4f, 1e-6f) << "line " << i + 1;
        } else {
            ASSERT_EQ(t, 1.0f) << "line " << i + 1;
        }
    }
}

// With --malformed-lines row a line that does not read as a sweep gets the row
// "malformed,LINE,WHY" and the mode goes on: every other row is byte for byte the row that
// line gets among the good lines alone, and WHY is what the default mode says of that line
// when it ends there. The cases put malformed lines of many kinds first, last (without a
// line end too), side by side, across a chunk's edge (512 lines) and past a block (65,536).
struct MalformedRowsCase {
    const char* name;
    int lineCount;
    std::vector<int> badLines;  // counted from 1
    const char* threads;
    bool lastWithoutEnd;
};

TEST(SimulatorSweep, MalformedLinesGetRowsThatSaySoAndTheRestAsAlone) {
    const char* const badTexts[] = {
        "1 2 3 4 5 six 0.1", "5 5 5 6 6 0.1",   "",      "1 2 3 4 5 6 -0.5", "1 2 3 4 5 6 7 8",
        "1e39 0 0 0 0 0 1",  "0x1 0 0 0 0 0 1", "\t \t", "nan 1 2 3 4 5 6",
    };
    const MalformedRowsCase cases[] = {
        {"first", 5, {1}, "1", false},
        {"last", 7, {7}, "2", false},
        {"lastWithoutLineEnd", 7, {7}, "1", true},
        {"goodLastWithoutLineEnd", 9, {2, 3}, "3", true},
        {"sideBySide", 20, {4, 5, 6, 7, 8, 9, 10, 11, 12}, "1", false},
        {"everyLine", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "4", false},
        {"acrossAChunkEdge", 1500, {511, 512, 513, 1024, 1025, 1500}, "3", false},
        {"pastABlock", 140000, {1, 65536, 65537, 100001, 139999}, "5", false},
    };
    const std::string mesh = fieldMesh();
    for (const MalformedRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> good = lines(fieldSweeps(c.lineCount));
        std::string input;
        std::string goodInput;
        std::vector<std::string> badOf(static_cast<std::size_t>(c.lineCount) + 1);
        std::vector<bool> isBad(static_cast<std::size_t>(c.lineCount) + 1, false);
        for (std::size_t k = 0; k < c.badLines.size(); ++k) {
            isBad[static_cast<std::size_t>(c.badLines[k])] = true;
            badOf[static_cast<std::size_t>(c.badLines[k])] = badTexts[k % std::size(badTexts)];
        }
        for (int n = 1; n <= c.lineCount; ++n) {
            const std::size_t i = static_cast<std::size_t>(n);
            const std::string text = isBad[i] ? badOf[i] : good[i - 1];
            input += text;
            if (n < c.lineCount || !c.lastWithoutEnd) {
                input += "\n";
            }
            if (!isBad[i]) {
                goodInput += text + "\n";
            }
        }

        const SimResult alone = simulate({"sweep", "--mesh", mesh, "--threads", "1"}, goodInput);
        ASSERT_EQ(alone.status, 0) << alone.err;
        const std::vector<std::string> goodRows = lines(alone.out);
        const SimResult r = simulate(
            {"sweep", "--mesh", mesh, "--threads", c.threads, "--malformed-lines", "row"}, input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, alone.err);  // the terrain's warning only
        const std::vector<std::string> rows = lines(r.out);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.lineCount) + 1);
        EXPECT_EQ(rows[0], "t,nx,ny,nz");
        std::size_t nextGood = 1;
        for (int n = 1; n <= c.lineCount; ++n) {
            const std::size_t i = static_cast<std::size_t>(n);
            if (!isBad[i]) {
                ASSERT_EQ(rows[i], goodRows[nextGood++]) << "line " << n;
                continue;
            }
            // What the default mode says of the line alone: "trundleball-sim: standard
            // input, line 1: WHY; expected ...".
            const SimResult stop = simulate({"sweep", "--mesh", mesh}, badOf[i] + "\n");
            ASSERT_EQ(stop.status, 1) << badOf[i];
            const std::string said = lines(stop.err).back();
            const std::string prefix = "trundleball-sim: standard input, line 1: ";
            const std::size_t whyEnd = said.find("; expected seven");
            ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
            ASSERT_NE(whyEnd, std::string::npos) << said;
            const std::string why = said.substr(prefix.size(), whyEnd - prefix.size());
            EXPECT_EQ(rows[i], "malformed," + std::to_string(n) + "," + why) << "line " << n;
        }
        EXPECT_EQ(nextGood, goodRows.size());
    }
}

// The option changes nothing else: without a malformed line its rows are the default
// mode's byte for byte; a line longer than a sweep line may be still ends the mode, here
// where it arrives whole as where the reading refuses it before its end; and a value of
// the option that is neither end nor row is a usage error.
TEST(SimulatorSweep, MalformedLinesOptionKeepsTheRestOfTheRules) {
    const std::string mesh = fieldMesh();
    const std::string input = fieldSweeps(3000);
    const SimResult byDefault = simulate({"sweep", "--mesh", mesh}, input);
    for (const char* value : {"end", "row"}) {
        const SimResult given =
            simulate({"sweep", "--mesh", mesh, "--malformed-lines", value}, input);
        EXPECT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(given.out, byDefault.out) << value;
    }
    const std::string broken = brokenAtLine(input, 1200);
    const SimResult end = simulate({"sweep", "--mesh", mesh, "--malformed-lines", "end"}, broken);
    const SimResult plain = simulate({"sweep", "--mesh", mesh}, broken);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, plain.out);
    EXPECT_EQ(end.err, plain.err);

    const std::string overlong =
        "0 1 0 0 -1 0 0.1\n" + std::string(5000, '1') + "\n" + "0 1 0 0 -1 0 0.1\n";
    const SimResult tooLong =
        simulate({"sweep", "--mesh", mesh, "--malformed-lines", "row"}, overlong);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(lines(tooLong.out).size(), 2u);
    EXPECT_NE(tooLong.err.find("line 2"), std::string::npos) << tooLong.err;

    const SimResult wrong = simulate({"sweep", "--mesh", mesh, "--malformed-lines", "skip"}, input);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
}

// ---------------------------------------------------------------------------------------
// Terrain errors

TEST(SimulatorMesh, AMissingFileIsNamed) {
    const std::string path = ::testing::TempDir() + "/no-such-mesh.txt";
    const SimResult r = simulate({"run", "--mesh", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
}

TEST(SimulatorMesh, AnUnreadableNumberNamesRecordAndLine) {
    const std::string mesh =
        writeMesh("bad.txt", "0 0 0 1 0 0 0 0 1\n0 0 0 1 0 0 0 0 1\n0 0 x 1 0 0 0 0 1\n");
    for (const char* mode : {"run", "sweep"}) {
        const SimResult r = simulate({mode, "--mesh", mesh});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(mesh), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("record 3"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    }
}

// Triangles that the contact tests leave out are named on standard error with the
// program's own warning (its text after the program's name), once, in both modes, and
// counted by --stats; a terrain that takes full part gets no warning.
TEST(SimulatorMesh, TrianglesLeftOutGetTheProgramsWarningAndACount) {
    const std::string text =
        std::string(flatSquare) + "0 0 0 1 0 0 2 0 0\n" + "0 0 1 -3e38 0 0 3e38 0 0\n";
    const std::string mesh = writeMesh("left-out.txt", text);

    std::istringstream meshIn(text);
    std::ostringstream console;
    testing::internal::CaptureStderr();
    World world(meshIn, mesh, console, RecordCount::atLeastOne);
    const std::string programWarning = testing::internal::GetCapturedStderr();
    const std::string prefix = "trundleball: ";
    ASSERT_EQ(programWarning.rfind(prefix, 0), 0u) << programWarning;
    const std::string warning = "trundleball-sim: " + programWarning.substr(prefix.size());
    // Both reasons, whole, in the order of their kinds.
    EXPECT_EQ(warning, "trundleball-sim: " + mesh +
                           ": 2 of 4 triangles are left out of the contact tests, whole or in "
                           "part: 1 with coincident or collinear corners (no contact at all), 1 "
                           "with an edge longer than the largest float (those edges, and the face "
                           "with edge 0, take part in no contact)\n");

    for (const char* mode : {"run", "sweep"}) {
        SCOPED_TRACE(mode);
        const SimResult plain = simulate({mode, "--mesh", mesh});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.err, warning);
        const SimResult stats = simulate({mode, "--mesh", mesh, "--stats"});
        EXPECT_EQ(stats.err.rfind(warning, 0), 0u) << stats.err;
        EXPECT_NE(stats.err.find("\ntriangles left out of the contact tests: 2\n"),
                  std::string::npos)
            << stats.err;
    }

    const SimResult clean =
        simulate({"run", "--mesh", writeMesh("clean.txt", flatSquare), "--stats"});
    EXPECT_EQ(clean.err.find("left out of the contact tests, whole"), std::string::npos);
    EXPECT_NE(clean.err.find("triangles left out of the contact tests: 0\n"), std::string::npos)
        << clean.err;
}

TEST(SimulatorMesh, AnEmptyFileHasNoRecord) {
    const std::string mesh = writeMesh("empty.txt", "");
    const SimResult r = simulate({"run", "--mesh", mesh});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(mesh), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A stream buffer without a buffer of its own that says nothing of what it holds, as the
// standard input's is while it is kept in step with C's stdio (the default until
// sync_with_stdio(false)): in_avail() is 0 even with bytes waiting.
class UnbufferedText : public std::streambuf {
  public:
    explicit UnbufferedText(std::string text) : text(std::move(text)) {}

  protected:
    int_type underflow() override {
        return at < text.size() ? traits_type::to_int_type(text[at]) : traits_type::eof();
    }
    int_type uflow() override {
        return at < text.size() ? traits_type::to_int_type(text[at++]) : traits_type::eof();
    }

  private:
    std::string text;
    std::size_t at = 0;
};

// The sweep mode answers a stream that tells nothing of what it holds as it answers one
// that does: every line, in order, the same rows (it once read nothing from it and waited
// for ever). Lines with and without a last line end, on one thread and on three.
TEST(SimulatorSweep, AnswersAStreamThatSaysNothingOfWhatItHolds) {
    const std::string mesh = writeMesh("square.txt", flatSquare);
    for (const std::string& input :
         {std::string("0 5 0 0 -5 0 0.1\n3 2 1 3 -2 1 0.5\n-4 1 -4 4 1 4 0.2"),
          std::string("0 5 0 0 -5 0 0.1\n3 2 1 3 -2 1 0.5\n")}) {
        for (const char* threads : {"1", "3"}) {
            const SimResult expected =
                simulate({"sweep", "--mesh", mesh, "--threads", threads}, input);
            UnbufferedText buffer(input);
            std::istream in(&buffer);
            std::ostringstream out, err;
            const std::vector<std::string> words = {"trundleball-sim", "sweep", "--mesh", mesh,
                                                    "--threads",       threads};
            std::vector<const char*> argv;
            for (const std::string& w : words) {
                argv.push_back(w.c_str());
            }
            EXPECT_EQ(runSimulator(static_cast<int>(argv.size()), argv.data(), in, out, err), 0)
                << err.str();
            EXPECT_EQ(out.str(), expected.out) << threads << " threads";
            EXPECT_EQ(lines(out.str()).size(),
                      1 + lines(input).size());  // the header, a row a line
        }
    }
}

}  // namespace

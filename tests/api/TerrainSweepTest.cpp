// The public terrain's sweeps against the simulator program's rows for the same numbers,
// bit for bit: thousands of random sweeps on the default terrain and on grids made from
// corner arrays (level ground millions of units out with edges along the axes, a tilted
// rolling one), short drops, long sweeps in any direction, far and huge coordinates, radii
// from 0 to large; in one batch on one and on several threads, and one by one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "SimulatorRun.h"
#include "trundleball/trundleball.h"

namespace {

using trundleball::Contact;
using trundleball::Sweep;
using trundleball::Terrain;

const std::string defaultTerrain = std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt";

// A grid of columns x rows cells of the given spacing from (x0, z0), two triangles a cell,
// heights from the function; corners in the mesh file's order, P, Q, R, faces up.
template <typename Height>
std::vector<float> gridCorners(int columns, int rows, float spacing, float x0, float z0,
                               Height height) {
    std::vector<float> corners;
    const auto corner = [&](int i, int j) {
        const float x = x0 + static_cast<float>(i) * spacing;
        const float z = z0 + static_cast<float>(j) * spacing;
        corners.insert(corners.end(), {x, height(x, z), z});
    };
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Normal along (P - Q) x (R - Q): with Q the corner (i, j), P at (i, j + 1)
            // and R at (i + 1, j), it points up.
            corner(i, j + 1), corner(i, j), corner(i + 1, j);
            corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    }
    return corners;
}

// The corners as a mesh file, each number written so that it reads back as itself.
void writeMeshFile(const std::string& path, const std::vector<float>& corners) {
    std::ofstream file(path);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        file << floatText(corners[i]) << ((i + 1) % 3 == 0 ? "\n" : " ");
    }
}

// Random sweeps around the box [lo, hi] of a terrain (y the height): short drops onto it,
// long ones through it in any direction, ones from far out toward it, and a few at the
// ends of the floats.
std::vector<Sweep> randomSweeps(std::size_t count, std::array<float, 3> lo,
                                std::array<float, 3> hi, unsigned seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](double a, double b) {
        return static_cast<float>(std::uniform_real_distribution<double>(a, b)(random));
    };
    const auto inBox = [&](float margin) {
        return std::array<float, 3>{uniform(lo[0] - margin, hi[0] + margin),
                                    uniform(lo[1] - margin, hi[1] + margin),
                                    uniform(lo[2] - margin, hi[2] + margin)};
    };
    const float size = std::max(hi[0] - lo[0], hi[2] - lo[2]);
    std::vector<Sweep> sweeps;
    for (std::size_t i = 0; i < count; ++i) {
        Sweep s{};
        switch (i % 6) {
            case 0:
            case 1: {  // a short drop from up to 3 units above the ground's top
                s.start = inBox(0.0f);
                s.start[1] = uniform(lo[1], hi[1] + 3.0);
                s.end = s.start;
                s.end[1] -= uniform(0.001, 0.5);
                s.radius = 0.1f;
                break;
            }
            case 2: {  // a long sweep through the box, any direction
                s.start = inBox(0.2f * size);
                s.end = inBox(0.2f * size);
                s.radius = uniform(0.0, 0.05 * size);
                break;
            }
            case 3: {  // from far out toward a point of the box
                s.start = inBox(1e4f * size);
                s.end = inBox(0.0f);
                s.radius = uniform(0.0, 3.0);
                break;
            }
            case 4: {  // no length, a tiny or no radius
                s.start = inBox(0.1f * size);
                s.end = random() % 2 ? s.start : inBox(0.0f);
                s.radius = random() % 2 ? 1e-30f : -0.0f;
                break;
            }
            default: {  // huge coordinates and radii
                const float far = uniform(1e30, 3e38);
                s.start = {far * uniform(-1, 1), far * uniform(-1, 1), far * uniform(-1, 1)};
                s.end = random() % 2 ? inBox(0.0f) : std::array<float, 3>{-s.start[0], 0.0f, 0.0f};
                s.radius = random() % 3 == 0 ? uniform(1e30, 1e38) : 0.1f;
                break;
            }
        }
        sweeps.push_back(s);
    }
    return sweeps;
}

// The simulator's rows for the sweeps, on the terrain at meshPath, on one thread.
std::vector<Contact> simulatorContacts(const std::string& meshPath, const std::vector<Sweep>& sweeps) {
    std::string lines;
    for (const Sweep& s : sweeps) {
        for (const float v : {s.start[0], s.start[1], s.start[2], s.end[0], s.end[1], s.end[2],
                              s.radius}) {
            lines += floatText(v) + " ";
        }
        lines.back() = '\n';
    }
    const SimulatorRun run =
        runSimulatorProgram({"sweep", "--mesh", meshPath, "--threads", "1"}, lines);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Contact> contacts;
    for (const std::vector<float>& row : csvRows(run.out)) {
        EXPECT_EQ(row.size(), 4u);
        contacts.push_back(Contact{row[0], {row[1], row[2], row[3]}});
    }
    return contacts;
}

bool sameBits(const Contact& a, const Contact& b) {
    const float x[4] = {a.t, a.normal[0], a.normal[1], a.normal[2]};
    const float y[4] = {b.t, b.normal[0], b.normal[1], b.normal[2]};
    return std::memcmp(x, y, sizeof x) == 0;
}

std::string describe(const Sweep& s, const Contact& c) {
    std::string text = "sweep";
    for (const float v : {s.start[0], s.start[1], s.start[2], s.end[0], s.end[1], s.end[2], s.radius}) {
        text += " " + floatText(v);
    }
    text += " -> t " + floatText(c.t) + " n " + floatText(c.normal[0]) + " " +
            floatText(c.normal[1]) + " " + floatText(c.normal[2]);
    return text;
}

// Sweeps as the float arrays of the batch on plain numbers: three floats a start and an
// end, one radius a sweep.
struct FloatBatch {
    std::vector<float> starts;
    std::vector<float> ends;
    std::vector<float> radii;
};

FloatBatch floatBatch(const std::vector<Sweep>& sweeps) {
    FloatBatch batch;
    for (const Sweep& s : sweeps) {
        batch.starts.insert(batch.starts.end(), s.start.begin(), s.start.end());
        batch.ends.insert(batch.ends.end(), s.end.begin(), s.end.end());
        batch.radii.push_back(s.radius);
    }
    return batch;
}

// Every way of sweeping through the library gives the simulator's rows; at least some
// sweeps meet the terrain and some miss it.
void expectSimulatorBits(const Terrain& terrain, const std::string& meshPath,
                         const std::vector<Sweep>& sweeps) {
    const std::vector<Contact> expected = simulatorContacts(meshPath, sweeps);
    ASSERT_EQ(expected.size(), sweeps.size());
    std::size_t hits = 0;
    for (const Contact& c : expected) {
        hits += c.t < 1.0f ? 1 : 0;
    }
    EXPECT_GT(hits, sweeps.size() / 10);
    EXPECT_LT(hits, sweeps.size());
    for (const unsigned threads : {1u, 2u, 5u, 0u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const std::vector<Contact> found = terrain.sweep(sweeps, threads);
        ASSERT_EQ(found.size(), sweeps.size());
        for (std::size_t i = 0; i < sweeps.size(); ++i) {
            ASSERT_TRUE(sameBits(found[i], expected[i]))
                << i << ": " << describe(sweeps[i], found[i]) << ", simulator "
                << describe(sweeps[i], expected[i]);
        }
    }
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        const Contact one = terrain.sweep(sweeps[i]);
        ASSERT_TRUE(sameBits(one, expected[i])) << i << ": " << describe(sweeps[i], one);
    }
    const FloatBatch numbers = floatBatch(sweeps);
    for (const unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE("float arrays, threads " + std::to_string(threads));
        std::vector<float> times(sweeps.size());
        std::vector<float> normals(3 * sweeps.size());
        terrain.sweep(numbers.starts, numbers.ends, numbers.radii, times, normals, threads);
        for (std::size_t i = 0; i < sweeps.size(); ++i) {
            const Contact found{times[i], {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]}};
            ASSERT_TRUE(sameBits(found, expected[i]))
                << i << ": " << describe(sweeps[i], found) << ", simulator "
                << describe(sweeps[i], expected[i]);
        }
    }
}

TEST(TerrainSweep, DefaultTerrainGivesTheSimulatorsRows) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    EXPECT_EQ(terrain.triangleCount(), 4900u);
    expectSimulatorBits(terrain, defaultTerrain,
                        randomSweeps(12000, {-22.5f, -1.0f, -22.5f}, {22.5f, 6.0f, 22.5f}, 1));
}

struct GridCase {
    const char* name;
    int columns, rows;
    float spacing, x0, z0;
    float (*height)(float x, float z);
    std::array<float, 3> lo, hi;
};

TEST(TerrainSweep, GridsFromCornerArraysGiveTheSimulatorsRows) {
    const GridCase cases[] = {
        // Level ground three million units east, two million south: floats 0.25 apart.
        {"level, millions out", 30, 20, 1.5f, 3e6f, -2e6f, [](float, float) { return 120.5f; },
         {3e6f, 119.0f, -2e6f}, {3e6f + 45.0f, 122.0f, -2e6f + 30.0f}},
        // Rolling and tilted, small cells round the origin.
        {"rolling, tilted", 40, 30, 0.37f, -7.0f, -5.0f,
         [](float x, float z) { return 0.3f * x + std::sin(x) * std::cos(0.7f * z); },
         {-7.0f, -4.0f, -5.0f}, {8.0f, 4.0f, 6.2f}},
        // Wide cells far up: a few large triangles.
        {"wide cells, high", 4, 3, 250.0f, -500.0f, -300.0f,
         [](float x, float z) { return 1e4f + 0.01f * x - 0.02f * z; },
         {-500.0f, 9990.0f, -300.0f}, {500.0f, 10010.0f, 450.0f}},
    };
    unsigned seed = 10;
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> corners =
            gridCorners(c.columns, c.rows, c.spacing, c.x0, c.z0, c.height);
        const std::string path = scratchFolder("grid" + std::to_string(getpid()) + "-" + std::to_string(seed)) + "/mesh.txt";
        writeMeshFile(path, corners);
        const Terrain fromCorners(corners);
        EXPECT_EQ(fromCorners.triangleCount(), corners.size() / 9);
        expectSimulatorBits(fromCorners, path, randomSweeps(4000, c.lo, c.hi, ++seed));
    }
}

// A copy shares the terrain: sweeping it after the original is gone gives the same bits.
TEST(TerrainSweep, ACopyOutlivesTheOriginal) {
    const std::vector<Sweep> sweeps =
        randomSweeps(600, {-22.5f, -1.0f, -22.5f}, {22.5f, 6.0f, 22.5f}, 3);
    std::vector<Contact> before;
    std::optional<Terrain> copy;
    {
        const Terrain original = Terrain::load(defaultTerrain);
        before = original.sweep(sweeps, 1);
        copy.emplace(original);
    }
    const std::vector<Contact> after = copy->sweep(sweeps, 3);
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        ASSERT_TRUE(sameBits(before[i], after[i])) << i;
    }
}

TEST(TerrainSweep, NoSweepsGiveNoContacts) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    EXPECT_TRUE(terrain.sweep(std::span<const Sweep>{}, 4).empty());
    terrain.sweep({}, {}, {}, {}, {}, 4);
}

// One radius for every sweep of the float arrays answers as that radius given to each.
TEST(TerrainSweep, OneRadiusServesEveryFloatArraySweep) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    std::vector<Sweep> sweeps = randomSweeps(3000, {-22.5f, -1.0f, -22.5f}, {22.5f, 6.0f, 22.5f}, 8);
    for (Sweep& s : sweeps) {
        s.radius = 0.0625f;
    }
    const std::vector<Contact> expected = terrain.sweep(sweeps, 2);
    const FloatBatch numbers = floatBatch(sweeps);
    std::vector<float> times(sweeps.size());
    std::vector<float> normals(3 * sweeps.size());
    const float radius = 0.0625f;
    terrain.sweep(numbers.starts, numbers.ends, std::span<const float>(&radius, 1), times,
                  normals, 2);
    int hits = 0;
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        const Contact found{times[i], {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]}};
        ASSERT_TRUE(sameBits(found, expected[i])) << i << ": " << describe(sweeps[i], found);
        hits += found.t < 1.0f ? 1 : 0;
    }
    EXPECT_GT(hits, 300);
}

// Arrays whose sizes do not agree, and a sweep that cannot be used, throw before any answer
// is written; the message names the sizes, or the sweep as the other batch does.
TEST(TerrainSweep, FloatArraysThatDoNotAgreeOrHoldABadSweepAreRefusedWholeBeforeAnyAnswer) {
    const Terrain terrain = Terrain::load(defaultTerrain);
    const std::vector<Sweep> sweeps =
        randomSweeps(50, {-22.5f, -1.0f, -22.5f}, {22.5f, 6.0f, 22.5f}, 9);
    struct Case {
        const char* name;
        std::size_t starts, ends, radii, times, normals;
        const char* says;
    };
    const Case cases[] = {
        {"a start short", 149, 150, 50, 50, 150, "149"},
        {"an end too many", 150, 151, 50, 50, 150, "151"},
        {"radii neither one nor one a sweep", 150, 150, 2, 50, 150, "2"},
        {"normals short", 150, 150, 50, 50, 147, "147"},
        {"times short", 150, 150, 50, 49, 150, "a batch of 49 sweeps"},
    };
    FloatBatch numbers = floatBatch(sweeps);
    numbers.starts.push_back(0.0f);
    numbers.ends.push_back(0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> times(c.times, -7.0f);
        std::vector<float> normals(c.normals, -7.0f);
        try {
            terrain.sweep(std::span<const float>(numbers.starts).first(c.starts),
                          std::span<const float>(numbers.ends).first(c.ends),
                          std::span<const float>(numbers.radii).first(c.radii), times, normals, 1);
            ADD_FAILURE() << "no error";
        } catch (const trundleball::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        EXPECT_EQ(std::count(times.begin(), times.end(), -7.0f), static_cast<long>(c.times));
    }

    // A radius below 0 in the 38th sweep, named as the other batch names it.
    numbers = floatBatch(sweeps);
    numbers.radii[37] = -1.0f;
    std::vector<Sweep> bad = sweeps;
    bad[37].radius = -1.0f;
    std::string batchMessage;
    try {
        terrain.sweep(bad, 1);
    } catch (const trundleball::Error& error) {
        batchMessage = error.what();
    }
    ASSERT_NE(batchMessage.find("sweep 37"), std::string::npos) << batchMessage;
    std::vector<float> times(sweeps.size(), -7.0f);
    std::vector<float> normals(3 * sweeps.size(), -7.0f);
    try {
        terrain.sweep(numbers.starts, numbers.ends, numbers.radii, times, normals, 1);
        ADD_FAILURE() << "no error";
    } catch (const trundleball::Error& error) {
        EXPECT_EQ(std::string(error.what()), batchMessage);
    }
    EXPECT_EQ(std::count(times.begin(), times.end(), -7.0f), static_cast<long>(sweeps.size()));
}

}  // namespace

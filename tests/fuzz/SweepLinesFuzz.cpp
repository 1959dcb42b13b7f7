// Any bytes as the standard input of the simulator's sweep mode. Each line either reads
// as exactly seven finite numbers in decimal notation, the same floats that strtof gives
// for its seven words, or is refused; a line that reads is swept over a small terrain as
// the physics step searches it: the time of impact is within [0, 1] and the normal
// finite, of unit length where a contact was found and (0, 1, 0) where none was. The
// whole simulator then sweeps the same input over the same terrain read from a mesh
// file: one row per line up to the first line it refuses, which it names with exit
// status 1, the same bytes with and without --brute-force.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <algorithm>

#include "FuzzCheck.h"
#include "Simulator.h"
#include "SweepLine.h"
#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "physics/TriangleIndex.h"
#include "world/NeighbourIndex.h"
#include "world/Patch.h"

namespace {

// Unit length of a contact normal built from unit normals, to float rounding.
constexpr float unitLengthSlack = 1e-4f;

// The corners V0, V1, V2 of the small terrain's triangles.
constexpr float corners[][9] = {
    {0, 0, 0, 0, 0, 1, 1, 0, 0},          {1, 0, 0, 0, 0, 1, 1, 0, 1},
    {1, 0, 0, 1, 0, 1, 2, 1, 0},          {2, 1, 0, 1, 0, 1, 2, 1, 1},
    {2, 1, 0, 2, 1, 1, 3, 0, 0},          {3, 0, 0, 2, 1, 1, 3, 0, 1},
    {-1, 0, -1, -0.5, 3, -0.5, 0, 0, -1}, {-2, 0, 0, -2, 1, 0, -2, 0, 1},
    {0, -1, 0, 1, -1, 0, 0, -1, 1},       {4, 0, 0, 5, 0, 0, 6, 0, 0},
    {7, 0, 7, 7, 0, 7, 7, 0, 7},
};

// A few triangles of every kind the terrain holds: a flat square, a ridge of two slopes,
// a steep spike, a vertical wall, a face turned down, and two degenerate ones. Each
// triangle has vertex objects of its own, and triangles that share a corner position
// are neighbours, as the loader links them.
struct SmallTerrain {
    std::vector<std::unique_ptr<Vector3>> vertices;
    std::vector<std::unique_ptr<Triangle>> triangles;
    std::vector<Patch> patches;

    SmallTerrain() {
        Patch first(17);
        Patch second(34);
        std::vector<Triangle*> linked;
        for (std::size_t i = 0; i < std::size(corners); ++i) {
            const float* c = corners[i];
            Vector3* v[3];
            for (int j = 0; j < 3; ++j) {
                vertices.push_back(std::make_unique<Vector3>(c[3 * j], c[3 * j + 1], c[3 * j + 2]));
                v[j] = vertices.back().get();
            }
            triangles.push_back(std::make_unique<Triangle>(v[0], v[1], v[2], false));
            Triangle* t = triangles.back().get();
            linked.push_back(t);
            linkNeighboursByScan(linked, t);
            (i < 6 ? first : second).addTriangle(t);
        }
        patches = {first, second};
    }
};

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The words of the line and whether each reads whole with strtof as a finite float in
// decimal notation: only digits, signs, points and exponent letters, so that strtof's
// hexadecimal numbers, "inf" and "nan" are not numbers here.
bool readsAsSevenFiniteNumbers(std::string_view line, float values[7]) {
    int count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        if (isSeparator(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !isSeparator(line[end])) {
            ++end;
        }
        const std::string word(line.substr(at, end - at));
        char* parsedEnd = nullptr;
        const float value = std::strtof(word.c_str(), &parsedEnd);
        const bool decimal = word.find_first_not_of("0123456789+-.eE") == std::string::npos;
        if (count == 7 || !decimal || parsedEnd != word.c_str() + word.size() ||
            !std::isfinite(value)) {
            return false;
        }
        values[count++] = value;
        at = end;
    }
    return count == 7;
}

// The earliest contact over all patches, as the physics step searches for it; the same
// bits from the search by the terrain's index and from the plain scan of every patch.
void checkSweep(PhysicsEngine& engine, PhysicsEngine& bruteForce, const SmallTerrain& terrain,
                const SweepLine& query) {
    const Vector3 start(query.start[0], query.start[1], query.start[2]);
    const Vector3 end(query.end[0], query.end[1], query.end[2]);
    Vector3 nBest;
    const float tMin = engine.earliestContact(start, end, query.radius, terrain.patches, nBest);
    float tPlain = 1.0f;
    Vector3 nPlain(0.0f, 1.0f, 0.0f);
    Vector3 n(0.0f, 1.0f, 0.0f);
    for (const Patch& patch : terrain.patches) {
        const float t = bruteForce.sweepPatch(start, end, query.radius, patch, n);
        FUZZ_CHECK(t >= 0.0f && t <= 1.0f, "a time of impact lies within [0, 1]");
        if (t < tPlain) {
            tPlain = t;
            nPlain = n;
        }
    }
    FUZZ_CHECK(sameFloat(tMin, tPlain) && sameFloat(nBest.x, nPlain.x) &&
                   sameFloat(nBest.y, nPlain.y) && sameFloat(nBest.z, nPlain.z),
               "the search by the index gives the same bits as the plain scan");
    FUZZ_CHECK(nBest.isFinite(), "the contact normal is finite");
    if (tMin < 1.0f) {
        FUZZ_CHECK(std::fabs(nBest.length() - 1.0f) <= unitLengthSlack,
                   "a contact normal has unit length");
    } else {
        FUZZ_CHECK(nBest == Vector3(0.0f, 1.0f, 0.0f), "no contact leaves the normal (0, 1, 0)");
    }
}

// The temporary mesh file's path, removed when the fuzzer exits.
char meshFilePath[] = "/tmp/trundleball-fuzz-mesh-XXXXXX";

void removeMeshFile() {
    std::remove(meshFilePath);
}

// The small terrain as a mesh file for the simulator: each record holds V1, V0, V2.
std::string writeMeshFile() {
    const int descriptor = mkstemp(meshFilePath);
    FUZZ_CHECK(descriptor >= 0, "a temporary mesh file can be made");
    close(descriptor);
    std::atexit(removeMeshFile);
    std::ofstream file(meshFilePath);
    file.precision(9);
    for (const auto& c : corners) {
        const int order[9] = {3, 4, 5, 0, 1, 2, 6, 7, 8};
        for (int k : order) {
            file << c[k] << ' ';
        }
        file << '\n';
    }
    return meshFilePath;
}

struct SimulatorRun {
    int status;
    std::string out;
    std::string err;
};

SimulatorRun runSweep(const std::string& meshPath, const std::string& input, bool bruteForce) {
    std::vector<const char*> arguments = {"trundleball-sim", "sweep", "--mesh", meshPath.c_str()};
    if (bruteForce) {
        arguments.push_back("--brute-force");
    }
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        runSimulator(static_cast<int>(arguments.size()), arguments.data(), in, out, err);
    return {status, out.str(), err.str()};
}

// The simulator answers every line before the first one it refuses, and names that one.
void checkSimulator(const std::string& meshPath, const std::string& input,
                    std::size_t readableLines, bool allReadable) {
    const SimulatorRun run = runSweep(meshPath, input, false);
    FUZZ_CHECK(run.status == (allReadable ? 0 : 1), "exit status 1 exactly for a refused line");
    std::size_t rows = 0;
    std::istringstream out(run.out);
    std::string row;
    FUZZ_CHECK(std::getline(out, row) && row == "t,nx,ny,nz", "the output starts with its header");
    while (std::getline(out, row)) {
        ++rows;
        float values[4];
        std::replace(row.begin(), row.end(), ',', ' ');
        std::istringstream fields(row);
        for (float& value : values) {
            std::string field;
            FUZZ_CHECK(static_cast<bool>(fields >> field), "a row holds four numbers");
            char* end = nullptr;
            value = std::strtof(field.c_str(), &end);
            FUZZ_CHECK(*end == '\0' && std::isfinite(value), "a row's numbers are finite");
        }
        FUZZ_CHECK(values[0] >= 0.0f && values[0] <= 1.0f, "a row's time lies within [0, 1]");
    }
    FUZZ_CHECK(rows == readableLines, "one row per line before the first refused one");
    if (!allReadable) {
        const std::string named = "line " + std::to_string(readableLines + 1) + ":";
        FUZZ_CHECK(run.err.find(named) != std::string::npos, "the refused line is named");
    }
    const SimulatorRun plain = runSweep(meshPath, input, true);
    FUZZ_CHECK(plain.status == run.status && plain.out == run.out,
               "the brute-force search gives the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SmallTerrain terrain;
    static const std::shared_ptr<const TriangleIndex> index =
        std::make_shared<const TriangleIndex>(terrain.patches);
    static PhysicsEngine engine = [] {
        PhysicsEngine searching;
        searching.searchWith(index);
        return searching;
    }();
    static PhysicsEngine bruteForce = [] {
        PhysicsEngine plain;
        plain.setBruteForce(true);
        return plain;
    }();
    static const std::string meshPath = writeMeshFile();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t readableLines = 0;
    bool allReadable = true;

    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) {
            to = text.size();
        }
        const std::string_view line = text.substr(from, to - from);
        from = to + 1;

        float expected[7];
        // A negative radius is refused (-0 is not negative), and so is a line longer than
        // the sweep mode's bound, whatever it holds.
        const bool readable = line.size() <= longestSweepLine &&
                              readsAsSevenFiniteNumbers(line, expected) && !(expected[6] < 0.0f);
        const std::optional<SweepLine> query = parseSweepLine(line);
        FUZZ_CHECK(query.has_value() == readable,
                   "a line reads exactly when it holds seven finite numbers, the radius not "
                   "negative");
        if (!query) {
            allReadable = false;
            continue;
        }
        readableLines += allReadable ? 1 : 0;
        const float read[7] = {query->start[0], query->start[1], query->start[2], query->end[0],
                               query->end[1],   query->end[2],   query->radius};
        for (int i = 0; i < 7; ++i) {
            FUZZ_CHECK(sameFloat(read[i], expected[i]), "each number is the float of its word");
        }
        checkSweep(engine, bruteForce, terrain, *query);
    }
    checkSimulator(meshPath, std::string(text), readableLines, allReadable);
    return 0;
}

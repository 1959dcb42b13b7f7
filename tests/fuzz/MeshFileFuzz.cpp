// Any bytes as the mesh file. The reader either gives records of finite floats that are
// exactly the words of the file, or refuses the file with a one-line message that names
// it, the record and the line; with the simulator's rule the records then make a terrain
// whose patches hold every triangle once and whose boxes cover them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "geometry/Triangle.h"
#include "math/DecimalWord.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"
#include "world/World.h"

namespace {

constexpr std::size_t numbersPerRecord = 9;
constexpr std::size_t terrainFileRecords = 4900;
const std::string fileName = "fuzz-testfile.txt";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The white-space separated words of the text, and the number of its lines.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (isBlank(c)) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A word that the reader took as a number is a decimal number that strtof reads whole,
// to the same float; one that it refused as too large is one that strtof overflows.
void checkWordParse(const std::string& word) {
    float value = 0.0f;
    const NumberWord result = parseDecimalWord(word, value);
    if (result == NumberWord::notANumber) {
        return;
    }
    char* end = nullptr;
    const float expected = std::strtof(word.c_str(), &end);
    FUZZ_CHECK(end == word.c_str() + word.size(), "a number word is read whole by strtof");
    if (result == NumberWord::outOfRange) {
        FUZZ_CHECK(std::isinf(expected), "only a word beyond the largest float is out of range");
        return;
    }
    FUZZ_CHECK(std::isfinite(value), "a number word reads as a finite float");
    FUZZ_CHECK(sameFloat(value, expected), "a number word reads as strtof rounds it");
}

void checkMessage(const MeshFileError& error, const std::vector<std::string>& words,
                  std::size_t lines) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind(fileName, 0) == 0, "the message begins with the file's name");
    FUZZ_CHECK(message.find('\n') == std::string::npos, "the message is one line");
    FUZZ_CHECK(!error.reason().empty(), "the message gives a reason");
    FUZZ_CHECK(error.record() >= 1, "a fault in the text names its record");
    FUZZ_CHECK(error.record() <= words.size() / numbersPerRecord + 1,
               "the record named exists or is the one after the last");
    FUZZ_CHECK(error.line() >= 1 && error.line() <= lines, "the line named exists");
}

void checkRecords(const std::vector<MeshRecord>& records, const std::vector<std::string>& words) {
    FUZZ_CHECK(records.size() * numbersPerRecord <= words.size(), "no record without words");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Vector3 points[3] = {records[i].p, records[i].q, records[i].r};
        for (std::size_t k = 0; k < numbersPerRecord; ++k) {
            const float value = points[k / 3][static_cast<int>(k % 3)];
            const std::string& word = words[i * numbersPerRecord + k];
            FUZZ_CHECK(std::isfinite(value), "every number of a record is finite");
            FUZZ_CHECK(sameFloat(value, std::strtof(word.c_str(), nullptr)),
                       "each number of a record is the float of its word");
        }
    }
}

// The world built from the records: one triangle per record, 350 to a patch in file
// order, every triangle in exactly one patch, each box covering its triangles, and one
// progress line per patch.
// Only what is no triangle at all is left out whole: corners on one line, which the
// cross product of the edges in double tells (it cannot overflow or vanish there). Any
// other triangle takes full part unless an edge is longer than the largest float, or it
// is a sliver thinner than float rounding (a height of 4e-84 over 3.4e38), whose face
// alone is left out: its edges stand for it.
void checkTakesPart(const Triangle& t) {
    const Vector3 v0 = *t.getVertex(0), v1 = *t.getVertex(1), v2 = *t.getVertex(2);
    double d1[3], d2[3];
    for (int i = 0; i < 3; ++i) {
        d1[i] = static_cast<double>(v1[i]) - v0[i];
        d2[i] = static_cast<double>(v2[i]) - v0[i];
    }
    const bool collinear = d1[1] * d2[2] - d1[2] * d2[1] == 0.0 &&
                           d1[2] * d2[0] - d1[0] * d2[2] == 0.0 &&
                           d1[0] * d2[1] - d1[1] * d2[0] == 0.0;
    FUZZ_CHECK(t.isDegenerate() == collinear, "degenerate exactly when the corners are collinear");
    if (!collinear && t.getDefect() != TriangleDefect::beyondFloatRange) {
        FUZZ_CHECK(t.hasUsableEdge(0) && t.hasUsableEdge(1) && t.hasUsableEdge(2),
                   "every edge of a triangle within the range of floats takes part");
        FUZZ_CHECK(t.hasUsableFace() == (t.getDefect() == TriangleDefect::none),
                   "only a sliver thinner than float rounding has its face left out");
    }
}

void checkWorld(const World& world, std::size_t recordCount, const std::string& progress) {
    FUZZ_CHECK(world.triangleCount() == recordCount, "one triangle per record");
    const std::vector<Patch>& patches = world.getPatches();
    const std::size_t patchCount =
        (recordCount + Terrain::trianglesPerPatch - 1) / Terrain::trianglesPerPatch;
    FUZZ_CHECK(patches.size() == patchCount, "350 triangles to a patch");
    std::string expectedProgress;
    std::size_t next = 0;
    for (std::size_t g = 0; g < patches.size(); ++g) {
        const Patch& patch = patches[g];
        FUZZ_CHECK(patch.getColourIndex() == Terrain::colourIndexStep * static_cast<int>(g + 1),
                   "patch g has the colour index 17 (g + 1)");
        const Vector3 low = patch.getBoxMin();
        const Vector3 high = patch.getBoxMax();
        for (int i = 0; i < patch.triangleCount(); ++i, ++next) {
            const Triangle* t = patch.getTriangle(i);
            FUZZ_CHECK(t == &world.getTerrain().getTriangle(next),
                       "the patches hold the triangles in file order, each once");
            for (int j = 0; j < 3; ++j) {
                const Vector3 v = *t->getVertex(j);
                for (int k = 0; k < 3; ++k) {
                    FUZZ_CHECK(low[k] <= v[k] && v[k] <= high[k], "the box covers its triangles");
                }
            }
            if (!t->isDegenerate()) {
                FUZZ_CHECK(t->getNormal().isFinite(), "a triangle's normal is finite");
            }
            checkTakesPart(*t);
        }
        expectedProgress += std::to_string(g) + "\n";
    }
    FUZZ_CHECK(next == recordCount, "every triangle is in a patch");
    FUZZ_CHECK(progress == expectedProgress, "one progress line per patch");
}

}  // namespace

// The world says on standard error which triangles it leaves out. The fuzzer's log is to
// show its own lines and the faults it finds, so those warnings go nowhere (the checks
// below write to stderr directly, not through std::cerr).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cerr.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = wordsOf(text);
    // Lines end with LF, CR or CR LF.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crBefore = i > 0 && text[i - 1] == '\r';
        lines += text[i] == '\r' || (text[i] == '\n' && !crBefore) ? 1 : 0;
    }
    for (const std::string& word : words) {
        checkWordParse(word);
    }

    // The program's rule: exactly 4900 records, whatever follows them unread.
    {
        std::istringstream in(text);
        try {
            const std::vector<MeshRecord> records =
                readMeshRecords(in, fileName, RecordCount::terrainFile);
            FUZZ_CHECK(records.size() == terrainFileRecords, "the terrain file gives 4900 records");
            checkRecords(records, words);
        } catch (const MeshFileError& error) {
            FUZZ_CHECK(words.size() < terrainFileRecords * numbersPerRecord ||
                           error.record() <= terrainFileRecords,
                       "only the first 4900 records are read");
            checkMessage(error, words, lines);
        }
    }

    // The simulator's rule: any number of complete records, at least one, and the world
    // that they make.
    std::vector<MeshRecord> records;
    {
        std::istringstream in(text);
        try {
            records = readMeshRecords(in, fileName, RecordCount::atLeastOne);
            FUZZ_CHECK(!records.empty(), "a mesh has at least one record");
            FUZZ_CHECK(records.size() * numbersPerRecord == words.size(), "every word is read");
            checkRecords(records, words);
        } catch (const MeshFileError& error) {
            checkMessage(error, words, lines);
        }
    }
    std::istringstream in(text);
    std::ostringstream progress;
    try {
        const World world(in, fileName, progress, RecordCount::atLeastOne);
        FUZZ_CHECK(!records.empty(), "the world is built only from a mesh that reads");
        checkWorld(world, records.size(), progress.str());
    } catch (const MeshFileError&) {
        FUZZ_CHECK(records.empty(), "a mesh that reads makes a world");
        FUZZ_CHECK(progress.str().empty(), "a refused mesh prints no progress");
    }
    return 0;
}

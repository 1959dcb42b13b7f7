// Any bytes as a terrain file of any of the converter's formats (the first byte picks
// the format, the rest is the file). Whatever the file, the conversion ends in a terrain
// of finite floats or in one ConvertError line that names the file: the import libraries'
// crashes, hangs and runaway memory stay inside the child process that reads it, and our
// own readers (OBJ, our mesh file, the ASCII grid's samples) run here, in this process,
// where the sanitizers watch them.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AsciiGridSamples.h"
#include "ContainedConversion.h"
#include "ConvertError.h"
#include "FuzzCheck.h"
#include "TerrainConversion.h"
#include "TerrainFiles.h"

namespace {

constexpr const char* extensions[] = {".obj", ".txt", ".asc", ".ply", ".off", ".gltf",
                                      ".glb", ".x3d", ".stl", ".tif", ".png", ".x"};
constexpr std::size_t formatCount = sizeof extensions / sizeof extensions[0];

// Small limits: the fuzzer's inputs are a few kilobytes, and each one should take well
// under the fuzzer's own time limit of an input (2 s in tests/fuzz/run-fuzz).
constexpr std::size_t memoryLimitBytes = std::size_t{512} << 20;
constexpr double timeLimitSeconds = 1.0;

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path made = std::filesystem::temp_directory_path() /
                                           ("fuzz-terrain-convert-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return path;
}

void checkTerrain(const ConvertedTerrain& terrain, const std::string& path) {
    FUZZ_CHECK(!terrain.faces.empty(), "a conversion without triangles was not refused");
    for (const Face& f : terrain.faces) {
        FUZZ_CHECK(f.v0.isFinite() && f.v1.isFinite() && f.v2.isFinite(), "a corner is not finite");
    }
    std::ostringstream err;
    const std::string out = (folder() / "out.txt").string();
    writeTerrain(out, TerrainFormat::meshFile, terrain.faces, err);
    std::filesystem::remove(out);
    (void)path;
}

void checkRefusal(const ConvertError& error, const std::string& path) {
    const std::string message = error.what();
    FUZZ_CHECK(message.find('\n') == std::string::npos, "a refusal of more than one line");
    FUZZ_CHECK(message.find(path) != std::string::npos, "a refusal that does not name the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string extension = extensions[data[0] % formatCount];
    const std::string path = (folder() / ("terrain" + extension)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    ConversionRequest request;
    request.input = path;
    request.centre = (data[0] / formatCount) % 2 == 1;
    request.heightMap.memoryBytes = memoryLimitBytes;
    if (extension == ".obj" || extension == ".txt") {
        std::ostringstream err;
        try {
            checkTerrain(convertTerrain(request, err), path);
        } catch (const ConvertError& error) {
            checkRefusal(error, path);
        }
    }
    if (extension == ".asc") {
        try {
            checkAsciiGridSamples(path);
        } catch (const ConvertError& error) {
            checkRefusal(error, path);
        }
    }
    try {
        checkTerrain(convertContained(request, ConversionLimits{memoryLimitBytes, timeLimitSeconds}), path);
    } catch (const ConvertError& error) {
        checkRefusal(error, path);
    }
    std::filesystem::remove(path);
    return 0;
}

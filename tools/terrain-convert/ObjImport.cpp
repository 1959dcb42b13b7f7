#include "ObjImport.h"

#include "TerrainFiles.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

#include "ConvertError.h"
#include "Progress.h"
#include "math/DecimalWord.h"
#include "math/QuotedWord.h"

namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // A carriage return separates words too, so the one that binary reading leaves at a CRLF
        // line end does not stick to the last word.
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) {
            break;
        }
        // After the last word the search gives npos, which min turns into the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Reads a vertex coordinate as the double nearest to the decimal, moved where needed so
// that it rounds to the float nearest to the decimal as the mesh file's reader would read
// it; false for a word that is no decimal within the range of floats.
bool readCoordinate(std::string_view word, double& value) {
    if (parseDecimalWord(word, value) != NumberWord::ok) {
        return false;
    }
    // The double rounds to the float nearest to the decimal, except where it is the very
    // middle between two floats (the decimal lies within half a double's step of it), where
    // it rounds on to the even float, which may be the farther one; and beyond the floats.
    // Only then is the word read as a float too: a middle is moved one step of the double
    // toward the float nearest to the decimal.
    const float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) != value) {
        const float beyond = std::nextafter(rounded, value > rounded ? HUGE_VALF : -HUGE_VALF);
        const bool middle =
            (static_cast<double>(rounded) + static_cast<double>(beyond)) / 2.0 == value;
        float nearest = rounded;
        if ((middle || !std::isfinite(rounded)) &&
            parseDecimalWord(word, nearest) != NumberWord::ok) {
            return false;
        }
        if (nearest != rounded) {
            value = std::nextafter(value, static_cast<double>(nearest));
        }
    }
    return true;
}

}  // namespace

bool isObjFile(const std::string& path) {
    return lowerExtension(path) == ".obj";
}

std::vector<SourceFace> importObj(const std::string& path, const MeshPlacement& placement,
                            std::ostream& err) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw ConvertError(quotedPath(path) + ": cannot read: " + std::strerror(EISDIR));
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ConvertError(quotedPath(path) + ": cannot read: " +
                           std::strerror(errno != 0 ? errno : ENOENT));
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    Progress progress(err, "reading " + path, error ? 0 : static_cast<std::size_t>(size), "bytes");

    std::vector<Point3d> vertices;
    std::vector<SourceFace> faces;
    std::string line;
    std::size_t lineNumber = 0;
    std::size_t bytesRead = 0;
    auto fault = [&](const std::string& reason) {
        return ConvertError(quotedPath(path) + ": line " + std::to_string(lineNumber) + ": " +
                            reason);
    };
    auto coordinate = [&](std::string_view word) {
        double value = 0.0;
        if (!readCoordinate(word, value)) {
            throw fault(quotedWord(word) + " is not a decimal number within the range of floats");
        }
        return value * placement.scale;
    };
    auto corner = [&](std::string_view word) {
        const std::string_view index = word.substr(0, word.find('/'));
        long long n = 0;
        const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
        const long long count = static_cast<long long>(vertices.size());
        const long long at = n < 0 ? count + n : n - 1;
        if (ec != std::errc() || end != index.data() + index.size() || n == 0 || at < 0 ||
            at >= count) {
            throw fault(quotedWord(word) + " names no vertex (" + std::to_string(count) +
                        " so far)");
        }
        return vertices[static_cast<std::size_t>(at)];
    };
    while (std::getline(file, line)) {
        ++lineNumber;
        bytesRead += line.size() + 1;
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.empty()) {
            continue;
        }
        if (words[0] == "v") {
            if (words.size() < 4) {
                throw fault("a vertex needs three coordinates");
            }
            const double x = coordinate(words[1]);
            const double y = coordinate(words[2]);
            const double z = coordinate(words[3]);
            // A quarter turn about x takes +z to +y: (x, y, z) -> (x, z, -y).
            vertices.push_back(placement.up == 'z' ? Point3d{x, z, -y} : Point3d{x, y, z});
        } else if (words[0] == "f") {
            if (words.size() < 4) {
                continue;  // not a surface
            }
            const Point3d first = corner(words[1]);
            for (std::size_t k = 2; k + 1 < words.size(); ++k) {
                SourceFace face{first, corner(words[k]), corner(words[k + 1])};
                if (placement.flip) {
                    std::swap(face.v1, face.v2);
                }
                faces.push_back(face);
            }
        }
        progress.update(bytesRead);
    }
    if (file.bad()) {
        throw ConvertError(quotedPath(path) + ": cannot read: " + std::strerror(EIO));
    }
    if (faces.empty()) {
        throw ConvertError(quotedPath(path) +
                           ": holds no triangles (points and lines are not converted)");
    }
    return faces;
}

/*
 * Picks a terrain format from a file's extension, reads the mesh format into double faces, and
 * writes float faces in one of three text formats. In writeTerrain the text of each record gathers
 * in a BlockWriter, which passes it on in blocks and commits the file at the end. The mesh format
 * spells out three corners per triangle; OBJ and PLY first go through indexCorners, which turns
 * the corners into one shared list and indexes into it.
 */
#include "TerrainFiles.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_map>

#include "ConvertError.h"
#include "NumberText.h"
#include "PartialFile.h"
#include "Progress.h"
#include "math/QuotedWord.h"
#include "tools/TextBlocks.h"
#include "world/MeshFile.h"

std::string lowerExtension(const std::string& path) {
    // The extension starts at the last dot of the file name: "a.b.TXT" gives ".txt". A name
    // without a dot gives an empty string, as does one that is nothing but ".txt".
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        // tolower takes only values of unsigned char or EOF, so a negative char must be converted
        // first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

namespace {

void appendPoint(std::string& text, const Vector3& v) {
    appendFloat(text, v.x);
    text += ' ';
    appendFloat(text, v.y);
    text += ' ';
    appendFloat(text, v.z);
}

// Distinct corners by their exact bits (so -0 and +0 stay two, as they are two texts).
struct CornerKey {
    std::uint32_t x, y, z;
    bool operator==(const CornerKey&) const = default;
};
struct CornerHash {
    // The products and sums wrap modulo 2^64, which is well defined for unsigned numbers. The
    // shifts bring high bits down between the steps, and the last one folds the upper half into
    // the lower, so that a 32-bit size_t still depends on both.
    std::size_t operator()(const CornerKey& k) const {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
CornerKey keyOf(const Vector3& v) {
    return CornerKey{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                     std::bit_cast<std::uint32_t>(v.z)};
}

// The distinct corners in order of first use, and each face's three indexes into them.
struct IndexedCorners {
    std::vector<Vector3> corners;
    std::vector<std::size_t> indexes;
};
IndexedCorners indexCorners(const std::vector<Face>& faces) {
    IndexedCorners out;
    std::unordered_map<CornerKey, std::size_t, CornerHash> seen;
    out.indexes.reserve(3 * faces.size());
    for (const Face& f : faces) {
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            // The size before insertion is the index a new corner will get; for a corner already
            // seen, emplace changes nothing and at->second is its first index. Faces A B C and C B
            // D give the corners A B C D and the indexes 0 1 2 2 1 3.
            const auto [at, added] = seen.emplace(keyOf(*v), out.corners.size());
            if (added) {
                out.corners.push_back(*v);
            }
            out.indexes.push_back(at->second);
        }
    }
    return out;
}

// Writes text in blocks of writeBlock bytes to a PartialFile, with progress over the faces.
constexpr std::size_t writeBlock = 1 << 20;
class BlockWriter {
  public:
    BlockWriter(const std::string& path, std::ostream& err, std::size_t faces)
        : file(path), progress(err, "writing " + path, faces, "triangles") {}
    std::string text;
    // Called after each record, with always set only for the last call, when what is left in text
    // must go out however short it is.
    void flush(bool always, std::size_t facesDone) {
        writeWhenFull(text, writeBlock, always,
                      [this](const std::string& block) { file.write(block); });
        progress.update(facesDone);
    }
    // Must follow the last flush. When an exception ends the writing early, commit is never
    // reached.
    void close() { file.commit(); }

  private:
    PartialFile file;
    Progress progress;
};

}  // namespace

// Leaves format untouched when it returns false, so the caller must test the result before using
// it.
bool outputFormatOf(const std::string& path, TerrainFormat& format) {
    const std::string extension = lowerExtension(path);
    if (extension == ".txt") {
        format = TerrainFormat::meshFile;
    } else if (extension == ".obj") {
        format = TerrainFormat::obj;
    } else if (extension == ".ply") {
        format = TerrainFormat::ply;
    } else {
        return false;
    }
    return true;
}

bool isMeshFileFormat(const std::string& path) {
    return lowerExtension(path) == ".txt";
}

std::vector<SourceFace> readMeshFileFaces(const std::string& path) {
    std::vector<MeshRecord> records;
    try {
        records = readMeshFile(path, RecordCount::atLeastOne);
    } catch (const MeshFileError& error) {
        // Turned into the converter's own error type, with the message kept, so that callers need
        // to catch only ConvertError.
        throw ConvertError(error.what());
    }
    const auto exact = [](const Vector3& v) {
        return Point3d{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
    };
    std::vector<SourceFace> faces;
    faces.reserve(records.size());
    for (const MeshRecord& r : records) {
        // A record P Q R is V0 = Q, V1 = P, V2 = R.
        faces.push_back({exact(r.q), exact(r.p), exact(r.r)});
    }
    return faces;
}

void writeTerrain(const std::string& path, TerrainFormat format, const std::vector<Face>& faces,
                  std::ostream& err) {
    BlockWriter out(path, err, faces.size());
    if (format == TerrainFormat::meshFile) {
        for (std::size_t k = 0; k < faces.size(); ++k) {
            const Face& f = faces[k];
            // V1 V0 V2 is the record order P Q R that readMeshFileFaces undoes. Writing V0 first
            // would swap two corners on reading and turn the face over.
            appendPoint(out.text, f.v1);
            out.text += ' ';
            appendPoint(out.text, f.v0);
            out.text += ' ';
            appendPoint(out.text, f.v2);
            out.text += '\n';
            out.flush(false, k + 1);
        }
    } else {
        // Built in full before any output, since the PLY header states the number of distinct
        // corners and both formats list the corners ahead of the faces.
        const IndexedCorners indexed = indexCorners(faces);
        if (format == TerrainFormat::obj) {
            out.text += "# " + std::to_string(faces.size()) + " triangles, written by terrain-convert\n";
        } else {
            out.text += "ply\nformat ascii 1.0\ncomment written by terrain-convert\nelement vertex " +
                        std::to_string(indexed.corners.size()) +
                        "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                        std::to_string(faces.size()) +
                        "\nproperty list uchar int vertex_indices\nend_header\n";
        }
        for (const Vector3& v : indexed.corners) {
            if (format == TerrainFormat::obj) {
                out.text += "v ";
            }
            appendPoint(out.text, v);
            out.text += '\n';
            // Progress counts triangles, so it stays at 0 while the corners are written.
            out.flush(false, 0);
        }
        // OBJ counts its vertices from 1, PLY from 0.
        const std::size_t first = format == TerrainFormat::obj ? 1 : 0;
        for (std::size_t k = 0; k < faces.size(); ++k) {
            // PLY starts each face with the length of its index list, here 3; OBJ starts it with
            // the keyword f.
            out.text += format == TerrainFormat::obj ? "f" : "3";
            for (int c = 0; c < 3; ++c) {
                out.text += ' ';
                // Face k owns the indexes 3k to 3k + 2: face 1 has entries 3, 4 and 5. A corner
                // stored as index 0 is written as 1 in OBJ and as 0 in PLY.
                out.text += std::to_string(indexed.indexes[3 * k + c] + first);
            }
            out.text += '\n';
            out.flush(false, k + 1);
        }
    }
    out.flush(true, faces.size());
    out.close();
}

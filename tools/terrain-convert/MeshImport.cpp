/*
 * Turns a mesh file that assimp can read into a flat list of placed triangles. importMesh checks
 * that the path is a regular file, checks the indices of an OFF file, and then has assimp read it
 * through a ConfinedIOSystem. Refused side files, failed allocations and read errors each become
 * their own exception before the scene is touched. The faces of all meshes then go through one
 * loop that turns, scales and, on request, flips them, with progress written to err.
 */
#include "MeshImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <filesystem>
#include <new>
#include <sstream>

#include "ConfinedIOSystem.h"
#include "ConvertError.h"
#include "OffIndices.h"
#include "Progress.h"
#include "math/QuotedWord.h"

namespace {

std::string extensionOf(const std::string& path) {
    return std::filesystem::path(path).extension().string();
}

// A placed coordinate, or a ConvertError naming the corner. Its range is checked once it
// is rounded to float, after every move (TerrainRounding).
double placedCoordinate(double value, const std::string& path, unsigned mesh, unsigned vertex) {
    if (std::isnan(value)) {
        std::ostringstream text;
        text << quotedPath(path) << ": mesh " << mesh << ", vertex " << vertex
             << ": a coordinate is not a number (NaN)";
        throw ConvertError(text.str());
    }
    return value;
}

}  // namespace

bool isMeshFile(const std::string& path) {
    const std::string extension = extensionOf(path);
    // The extension keeps its leading dot, as in ".obj"; a name without one is turned down before
    // an importer is built.
    return !extension.empty() && Assimp::Importer().IsExtensionSupported(extension);
}

std::vector<SourceFace> importMesh(const std::string& path, const MeshPlacement& placement,
                             std::ostream& err) {
    std::error_code error;
    // The error_code overloads do not throw, so a path that cannot be examined also ends in the
    // ConvertError below.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw ConvertError(quotedPath(path) + ": cannot read: " +
                           (std::filesystem::exists(path, error) ? "not a file"
                                                                 : "no such file"));
    }
    if (extensionOf(path) == ".off" || extensionOf(path) == ".OFF") {
        checkOffIndices(path);
    }
    Assimp::Importer importer;
    auto* files = new ConfinedIOSystem(path);  // the importer owns it
    importer.SetIOHandler(files);
    // Points and lines stay faces of one or two corners, which are not ground and are
    // skipped below. The validation refuses a scene whose indexes or counts do not hold.
    const aiScene* scene = importer.ReadFile(
        path, aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                  aiProcess_PreTransformVertices);
    // Asked before the null check, so a refused side file is named as the cause whether or not
    // assimp still produced a scene.
    if (!files->refusedFile().empty()) {
        throw ConvertError(quotedPath(path) + ": refers to " + quotedPath(files->refusedFile()) +
                           ", which is not read: " + files->refusalReason() +
                           " (only regular files in the input's folder or below it are)");
    }
    if (scene == nullptr) {
        const std::string reason = importer.GetErrorString();
        // assimp catches an allocation that fails and gives its text as the reason.
        if (reason.find("bad_alloc") != std::string::npos) {
            // Passed on as a failed allocation, so that running out of memory is not reported as a
            // damaged mesh.
            throw std::bad_alloc();
        }
        throw ConvertError(quotedPath(path) + ": cannot read as a mesh: " +
                           (reason.empty() ? "assimp gives no reason" : reason));
    }

    // Counts points and lines too, so it is an upper bound for the reserve and matches done, which
    // also advances over skipped faces.
    std::size_t total = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        total += scene->mMeshes[m]->mNumFaces;
    }
    Progress progress(err, "reading " + path, total, "faces");
    std::vector<SourceFace> faces;
    faces.reserve(total);
    std::size_t done = 0;
    // The node tree need not be walked: aiProcess_PreTransformVertices has already put the node
    // transforms into the vertices.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Fetches one corner, turned first and scaled after. With up 'z' and scale 2, (1, 2, 3)
        // becomes (1, 3, -2) and then (2, 6, -4).
        auto corner = [&](unsigned index) {
            if (index >= mesh->mNumVertices) {
                throw ConvertError(quotedPath(path) + ": mesh " + std::to_string(m) +
                                   ": a face names vertex " + std::to_string(index) + " of " +
                                   std::to_string(mesh->mNumVertices));
            }
            const aiVector3D& v = mesh->mVertices[index];
            double x = v.x;
            double y = v.y;
            double z = v.z;
            if (placement.up == 'z') {
                // A quarter turn about x takes +z to +y: (x, y, z) -> (x, z, -y).
                const double up = z;
                // z is overwritten first, which is why its old value is held in up; y must still
                // be the source's here.
                z = -y;
                y = up;
            }
            return Point3d{placedCoordinate(x * placement.scale, path, m, index),
                           placedCoordinate(y * placement.scale, path, m, index),
                           placedCoordinate(z * placement.scale, path, m, index)};
        };
        for (unsigned f = 0; f < mesh->mNumFaces; ++f, ++done) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) {
                continue;
            }
            // Braces evaluate left to right, so the first bad corner in the face's order is the
            // one reported.
            SourceFace out{corner(face.mIndices[0]), corner(face.mIndices[1]), corner(face.mIndices[2])};
            if (placement.flip) {
                // Exchanging two corners turns a, b, c into a, c, b, which negates the cross
                // product and so the facing; the first corner stays.
                std::swap(out.v1, out.v2);
            }
            faces.push_back(out);
            progress.update(done + 1);
        }
    }
    // Also reached by a scene without meshes, or one whose faces were all skipped.
    if (faces.empty()) {
        throw ConvertError(quotedPath(path) +
                           ": holds no triangles (points and lines are not converted)");
    }
    return faces;
}

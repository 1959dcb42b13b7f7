// Meshes in the formats that assimp writes (ASCII and binary STL, ASCII and binary PLY,
// FBX), written here through its own exporter from a small terrain, and read back by the
// converter: the same triangles, corner for corner to the formats' rounding, with the
// winding kept (every face up). FBX is written as text: the binary FBX that assimp 5.2
// writes, its own importer refuses ("block offset is out of range").

#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertError.h"
#include "HeightMapImport.h"
#include "MeshImport.h"
#include "TerrainRounding.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

// A 4 x 3 grid of quads, two triangles each, faces up, with uneven heights and spacing,
// away from the origin.
std::vector<Face> groundFaces() {
    const auto corner = [](int i, int j) {
        return Vector3(250.0f + 1.75f * static_cast<float>(i) + 0.125f * static_cast<float>(j * j),
                       3.5f + 0.25f * static_cast<float>((i * 5 + j * 3) % 4),
                       -120.0f + 2.25f * static_cast<float>(j));
    };
    std::vector<Face> faces;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            // (V1 - V0) x (V2 - V0) points up for a, d, b with d along +z and b along +x.
            faces.push_back({corner(i, j), corner(i, j + 1), corner(i + 1, j)});
            faces.push_back({corner(i + 1, j + 1), corner(i + 1, j), corner(i, j + 1)});
        }
    }
    return faces;
}

// Writes the faces as one mesh of a scene through assimp's exporter.
std::string exportFaces(const std::vector<Face>& faces, const char* format, const std::string& name) {
    aiScene scene;
    scene.mRootNode = new aiNode();
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMaterials = 1;
    scene.mMeshes = new aiMesh*[1]{new aiMesh()};
    scene.mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mRootNode->mNumMeshes = 1;
    aiMesh& mesh = *scene.mMeshes[0];
    mesh.mMaterialIndex = 0;
    mesh.mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh.mNumVertices = static_cast<unsigned>(3 * faces.size());
    mesh.mVertices = new aiVector3D[mesh.mNumVertices];
    mesh.mNumFaces = static_cast<unsigned>(faces.size());
    mesh.mFaces = new aiFace[mesh.mNumFaces];
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Vector3 corners[3] = {faces[f].v0, faces[f].v1, faces[f].v2};
        aiFace& face = mesh.mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned index = static_cast<unsigned>(3 * f) + k;
            mesh.mVertices[index] = aiVector3D(corners[k].x, corners[k].y, corners[k].z);
            face.mIndices[k] = index;
        }
    }
    const std::string path = ::testing::TempDir() + "/mesh-" + std::to_string(getpid()) + "-" + name;
    Assimp::Exporter exporter;
    EXPECT_EQ(exporter.Export(&scene, format, path), AI_SUCCESS) << format << ": " << exporter.GetErrorString();
    return path;
}

bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-4f + 1e-6f * std::fabs(a);
}

bool sameCorners(const Face& a, const Face& b) {
    return near(a.v0.x, b.v0.x) && near(a.v0.y, b.v0.y) && near(a.v0.z, b.v0.z) &&
           near(a.v1.x, b.v1.x) && near(a.v1.y, b.v1.y) && near(a.v1.z, b.v1.z) &&
           near(a.v2.x, b.v2.x) && near(a.v2.y, b.v2.y) && near(a.v2.z, b.v2.z);
}

// The face as read, or turned to start at another corner (the same triangle and winding).
bool sameTriangle(const Face& read, const Face& written) {
    return sameCorners(read, written) || sameCorners({read.v1, read.v2, read.v0}, written) ||
           sameCorners({read.v2, read.v0, read.v1}, written);
}

struct MeshFormat {
    const char* name;
    const char* exportId;
    const char* extension;
};

class MeshFormats : public ::testing::TestWithParam<MeshFormat> {};

TEST_P(MeshFormats, GiveBackTheTrianglesWritten) {
    const MeshFormat& format = GetParam();
    const std::vector<Face> written = groundFaces();
    const std::string path =
        exportFaces(written, format.exportId, std::string(format.name) + format.extension);
    std::ostringstream err;
    const std::vector<Face> read =
        roundToFloats(importMesh(path, MeshPlacement{}, err), path, RoundingAdvice::giveCentre);
    ASSERT_EQ(read.size(), written.size());
    for (const Face& w : written) {
        const auto match = std::find_if(read.begin(), read.end(),
                                        [&](const Face& r) { return sameTriangle(r, w); });
        EXPECT_NE(match, read.end()) << "not read back: " << w;
    }
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(, MeshFormats,
                         ::testing::Values(MeshFormat{"stl_ascii", "stl", ".stl"},
                                           MeshFormat{"stl_binary", "stlb", ".stl"},
                                           MeshFormat{"ply_ascii", "ply", ".ply"},
                                           MeshFormat{"ply_binary", "plyb", ".ply"},
                                           MeshFormat{"fbx_ascii", "fbxa", ".fbx"}),
                         [](const ::testing::TestParamInfo<MeshFormat>& info) {
                             return std::string(info.param.name);
                         });

// What the converter cannot use stops it with one line that names the file and says why:
// on import, or at the rounding to float that follows it.
struct MeshFault {
    const char* name;
    const char* extension;
    std::string text;
    double scale;
    const char* says;
};

class MeshFaults : public ::testing::TestWithParam<MeshFault> {};

TEST_P(MeshFaults, StopWithTheFileAndTheReason) {
    const MeshFault& fault = GetParam();
    const std::string path = ::testing::TempDir() + "/mesh-" + std::to_string(getpid()) + "-" +
                             fault.name + fault.extension;
    { std::ofstream(path, std::ios::binary) << fault.text; }
    std::ostringstream err;
    MeshPlacement placement;
    placement.scale = fault.scale;
    try {
        roundToFloats(importMesh(path, placement, err), path, RoundingAdvice::giveCentre);
        ADD_FAILURE() << "a terrain was made of " << fault.name;
    } catch (const ConvertError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(fault.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    std::filesystem::remove(path);
}

const std::string plyHeader(int vertices, int faces) {
    return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
}

INSTANTIATE_TEST_SUITE_P(
    , MeshFaults,
    ::testing::Values(
        MeshFault{"garbage", ".stl", std::string("\x01\x02 not a mesh \xff", 16), 1.0,
                  "cannot read as a mesh"},
        // Points alone assimp refuses itself; lines alone it reads, and they are no ground.
        MeshFault{"points_only", ".ply", plyHeader(3, 0) + "0 0 0\n1 0 0\n0 0 1\n", 1.0,
                  "cannot read as a mesh"},
        MeshFault{"lines_only", ".obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nl 1 2 3\n", 1.0,
                  "holds no triangles"},
        MeshFault{"nan_corner", ".ply", plyHeader(3, 1) + "0 0 0\nnan 0 0\n0 0 1\n3 0 1 2\n",
                  1.0, "not a number"},
        MeshFault{"beyond_floats", ".ply", plyHeader(3, 1) + "0 0 0\n10 0 0\n0 0 10\n3 0 1 2\n",
                  1e38, "beyond the range of floats"}),
    [](const ::testing::TestParamInfo<MeshFault>& info) { return std::string(info.param.name); });

TEST(MeshImport, AMissingFileIsNamed) {
    std::ostringstream err;
    const std::string path = ::testing::TempDir() + "/no-such-mesh.stl";
    try {
        importMesh(path, {}, err);
        ADD_FAILURE() << "a terrain was made of a missing file";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("no such file"), std::string::npos) << e.what();
    }
}

}  // namespace

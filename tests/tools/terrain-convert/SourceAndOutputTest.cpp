// What a source file's words mean to the converter, and what its outputs read back as:
// OBJ's relative corner references, the turn of a z-up source to y-up, and each output
// format read back by the reader that takes it, corner for corner and bit for bit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MeshImport.h"
#include "ObjImport.h"
#include "TerrainFiles.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/source-output-" + std::to_string(getpid()) + "-" + name;
}

std::string written(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The y of (v1 - v0) x (v2 - v0): positive where the face points up.
double upTurn(const SourceFace& f) {
    return (f.v1.z - f.v0.z) * (f.v2.x - f.v0.x) - (f.v1.x - f.v0.x) * (f.v2.z - f.v0.z);
}

// Four vertices, told apart by x; a face names three of them, from 1 or back from the
// last one (-1 the last vertex read so far).
const std::string fourVertices = "v 1 0 0\nv 2 0 5\nv 3 0 0\nv 4 1 7\n";

struct ObjCase {
    const char* name;
    std::string text;
    std::vector<int> corners;  // each triangle's corners by their x (1 to 4)
};

class ObjReferences : public ::testing::TestWithParam<ObjCase> {};

TEST_P(ObjReferences, NameTheVerticesCountedFromOneOrBackFromTheLast) {
    const ObjCase& c = GetParam();
    std::ostringstream err;
    const std::vector<SourceFace> faces =
        importObj(written(std::string(c.name) + ".obj", c.text), MeshPlacement{}, err);
    ASSERT_EQ(3 * faces.size(), c.corners.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(faces[k].v0.x, c.corners[3 * k]) << k;
        EXPECT_EQ(faces[k].v1.x, c.corners[3 * k + 1]) << k;
        EXPECT_EQ(faces[k].v2.x, c.corners[3 * k + 2]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ObjReferences,
    ::testing::Values(ObjCase{"from_one", fourVertices + "f 1 2 3\n", {1, 2, 3}},
                      ObjCase{"back_from_last", fourVertices + "f -4 -3 -2\n", {1, 2, 3}},
                      ObjCase{"last_is_minus_one", fourVertices + "f -1 -2 -3\n", {4, 3, 2}},
                      ObjCase{
                          "mixed_with_slashes", fourVertices + "f -1/1 2//3 -4/1/1\n", {4, 2, 1}},
                      // Relative to the vertices read before the face, not to the file.
                      ObjCase{"before_later_vertices",
                              "v 1 0 0\nv 2 0 5\nv 3 0 0\nf -3 -2 -1\n"
                              "v 4 1 7\nf -1 -2 -3\n",
                              {1, 2, 3, 4, 3, 2}},
                      ObjCase{"polygon_fan", fourVertices + "f -4 -3 -2 -1\n", {1, 2, 3, 1, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A z-up source, turned so that its up becomes +y: a face that points up there (counter-
// clockwise seen from +z) points up here, and heights become y, by a rotation (no mirror),
// through the converter's own OBJ reader and through assimp's readers.
struct UpCase {
    const char* name;
    std::string file;  // name with extension
    std::string text;
};

class ZUpSources : public ::testing::TestWithParam<UpCase> {};

TEST_P(ZUpSources, FaceUpWithTheirHeightsAsY) {
    const UpCase& c = GetParam();
    const std::string path = written(c.file, c.text);
    MeshPlacement placement;
    placement.up = 'z';
    std::ostringstream err;
    const std::vector<SourceFace> faces =
        isObjFile(path) ? importObj(path, placement, err) : importMesh(path, placement, err);
    ASSERT_EQ(faces.size(), 1u);
    const SourceFace& f = faces[0];
    EXPECT_GT(upTurn(f), 0.0) << f;
    // The corners (10, 20, 3), (14, 20, 3), (10, 25, 9): heights 3, 3, 9 and, seen from above,
    // the source's x and y as x and -z (a rotation about x keeps x and turns y to -z).
    const Point3d expected[3] = {{10, 3, -20}, {14, 3, -20}, {10, 9, -25}};
    EXPECT_EQ(f.v0, expected[0]);
    EXPECT_EQ(f.v1, expected[1]);
    EXPECT_EQ(f.v2, expected[2]);
}

INSTANTIATE_TEST_SUITE_P(
    , ZUpSources,
    ::testing::Values(UpCase{"obj", "z-up.obj", "v 10 20 3\nv 14 20 3\nv 10 25 9\nf 1 2 3\n"},
                      UpCase{"ply", "z-up.ply",
                             "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                             "property float y\nproperty float z\nelement face 1\n"
                             "property list uchar int vertex_indices\nend_header\n"
                             "10 20 3\n14 20 3\n10 25 9\n3 0 1 2\n"},
                      UpCase{"stl", "z-up.stl",
                             "solid s\nfacet normal 0 0 1\nouter loop\nvertex 10 20 3\n"
                             "vertex 14 20 3\nvertex 10 25 9\nendloop\nendfacet\nendsolid s\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A terrain with corners shared between faces, with -0 and +0 (two corners that compare
// equal but are not the same float: the loader's search sees their sign), far and tiny
// coordinates, written in each format and read back by the reader that takes it: every
// corner the same float, sign of zero included.
std::vector<Face> roundTripTerrain() {
    const Vector3 a{0.0f, 1.0f, 0.0f};
    const Vector3 b{-0.0f, 2.0f, 1.0f};
    const Vector3 c{1.0f, -0.0f, -0.0f};
    const Vector3 d{1.0f, 0.0f, 1.0f};
    const Vector3 e{3.0e6f, 1.0e-30f, -7.5e5f};
    const Vector3 cPositive{1.0f, 0.0f, 0.0f};  // c but for the sign of its zeros
    return {Face{a, b, c}, Face{c, b, d}, Face{d, e, c}, Face{a, cPositive, e},
            Face{cPositive, d, b}};
}

std::vector<std::uint32_t> bitsOf(const Vector3& v) {
    return {std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
            std::bit_cast<std::uint32_t>(v.z)};
}

std::vector<std::uint32_t> bitsOf(const Point3d& p) {
    return bitsOf(
        Vector3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
}

struct FormatCase {
    const char* name;
    TerrainFormat format;
    std::string extension;
};

class WrittenTerrains : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WrittenTerrains, ReadBackAsTheSameCornersBitForBit) {
    const FormatCase& c = GetParam();
    const std::string path = tempPath(std::string("round-trip") + c.extension);
    const std::vector<Face> faces = roundTripTerrain();
    std::ostringstream err;
    writeTerrain(path, c.format, faces, err);
    const std::vector<SourceFace> back =
        c.format == TerrainFormat::meshFile ? readMeshFileFaces(path)
        : c.format == TerrainFormat::obj    ? importObj(path, MeshPlacement{}, err)
                                            : importMesh(path, MeshPlacement{}, err);
    ASSERT_EQ(back.size(), faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(bitsOf(back[k].v0), bitsOf(faces[k].v0)) << "face " << k;
        EXPECT_EQ(bitsOf(back[k].v1), bitsOf(faces[k].v1)) << "face " << k;
        EXPECT_EQ(bitsOf(back[k].v2), bitsOf(faces[k].v2)) << "face " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(, WrittenTerrains,
                         ::testing::Values(FormatCase{"mesh_file", TerrainFormat::meshFile, ".txt"},
                                           FormatCase{"obj", TerrainFormat::obj, ".obj"},
                                           FormatCase{"ply", TerrainFormat::ply, ".ply"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

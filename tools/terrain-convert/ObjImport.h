#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "MeshImport.h"

// The triangles of a Wavefront OBJ file, read with the decimal reader of the mesh file, so
// that every coordinate is the float nearest to its decimal: a terrain written as OBJ and
// read back gives the same triangles, bit for bit, however large its coordinates: each is
// kept in double, and nudged within its last place where that is what makes its one
// rounding to float that nearest float. (assimp's OBJ reader rounds the digits
// through float arithmetic and can land one float away, 5.835366 as 5.8353662.)
//
// Reads the lines "v x y z" and "f a b c ...", with corner references of the forms a,
// a/t, a/t/n and a//n, counted from 1 or, when negative, back from the last vertex; a
// polygon of more corners becomes a fan of triangles from its first corner (the convex
// polygons that exporters write). Everything else (texture coordinates, normals, groups,
// materials, lines and points) is skipped. The winding and placement are those of
// importMesh. Throws ConvertError for a file that cannot be read, a number that is not a
// decimal (NaN included), a reference to a vertex that does not exist, or no triangle.
// Whether the file's name ends in .obj (in any case).
bool isObjFile(const std::string& path);

std::vector<SourceFace> importObj(const std::string& path, const MeshPlacement& placement,
                            std::ostream& err);

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "SourceFace.h"

// How a mesh is placed into the terrain's frame, where +y is up.
struct MeshPlacement {
    // The source's up axis: 'y' (OBJ, glTF, most game tools) or 'z' (many CAD and GIS
    // tools), turned to +y by a rotation, so that no face is mirrored.
    char up = 'y';
    // Multiplies every coordinate; positive, so that faces keep their side.
    double scale = 1.0;
    // Reverses every triangle's winding, for a source whose faces point down.
    bool flip = false;
};

// Whether assimp reads files with this name's extension as meshes.
bool isMeshFile(const std::string& path);

// The triangles of every mesh of the file, with each node's transform applied (polygons
// are split into triangles; points and lines are left out), in the winding of the source:
// a triangle a, b, c becomes V0 = a, V1 = b, V2 = c, which faces along (b - a) x (c - a),
// the side that OBJ, glTF and the others call its front. Throws ConvertError for a file
// that cannot be read, holds no triangles, names a vertex it does not have, or has a
// corner that is not a number. The corners stay in double, placed but not rounded.
std::vector<SourceFace> importMesh(const std::string& path, const MeshPlacement& placement,
                             std::ostream& err);

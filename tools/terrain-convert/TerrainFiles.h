#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Face.h"
#include "SourceFace.h"

// The files that terrain-convert writes, by the extension of their name.
enum class TerrainFormat {
    meshFile,  // .txt: the program's mesh file, a record V1 V0 V2 per line
    obj,       // .obj: Wavefront OBJ, faces V0 V1 V2 (counter-clockwise seen from the front)
    ply,       // .ply: ASCII PLY, the same
};

// The format for a file name, or false for an extension that is none of them.
bool outputFormatOf(const std::string& path, TerrainFormat& format);

// The extension of a file's name with its dot, in lower case: ".obj" for "Hill.OBJ".
std::string lowerExtension(const std::string& path);

// Whether the file is read as our own mesh file (.txt).
bool isMeshFileFormat(const std::string& path);

// The triangles of a mesh file, any number of records (at least one), as the simulator
// reads them. Throws ConvertError with the loader's own message.
std::vector<SourceFace> readMeshFileFaces(const std::string& path);

// Writes the triangles to path in the format. Each coordinate is written with the fewest
// digits that read back as the same float, so a corner that several triangles share reads
// back as one point. OBJ and PLY list each distinct corner once. The file appears whole
// or not at all (PartialFile). Throws ConvertError when it cannot be written.
void writeTerrain(const std::string& path, TerrainFormat format, const std::vector<Face>& faces,
                  std::ostream& err);

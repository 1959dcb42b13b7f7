#pragma once

#include <string>

// Checks the faces of an ASCII OFF file before assimp reads it: assimp's reader clamps a
// vertex index beyond the vertex count to the last vertex, so a damaged file would become
// triangles that it does not hold, without a word. Throws ConvertError naming the file,
// the face (from 0) and the index; a file that is not an ASCII OFF as far as this check
// reads is left to assimp.
void checkOffIndices(const std::string& path);

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Face.h"
#include "HeightMapImport.h"
#include "MeshImport.h"
#include "TerrainPlacement.h"

// What terrain-convert is asked to do, from its command line.
struct ConversionRequest {
    std::string input;
    MeshPlacement mesh;
    HeightMapPlacement heightMap;
    bool centre = false;
};

// The terrain as it is written, and the move that placed it.
struct ConvertedTerrain {
    std::vector<Face> faces;
    TerrainMove move;
};

// Reads the input by its kind (our mesh file, an OBJ, another mesh through assimp, else a
// height map through GDAL), puts its triangles into patch order, moves it over the drop
// square when asked, all in double, and rounds it to float once (TerrainRounding). Lines
// that the readers have for the user go to err. Throws ConvertError.
ConvertedTerrain convertTerrain(const ConversionRequest& request, std::ostream& err);

#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "SourceFace.h"

// How the samples of a height map become ground.
struct HeightMapPlacement {
    // World units between neighbouring samples along a row (x), and along a column (z;
    // unset: the same as along a row). Unset both: the raster's own georeference where it
    // has one, else 1. Given on a georeferenced raster, the directions stay its own (east
    // along +x, north along -z), and the first sample lies at the origin.
    std::optional<double> cellSize;
    std::optional<double> rowCellSize;
    // Multiplies every sample (after the raster's own scale and offset) into a height.
    double heightScale = 1.0;
    // Fills the cells that have no data from the samples around them (GDAL's own filling,
    // by inverse distance) instead of leaving them out.
    bool fillHoles = false;
    // Bytes that the conversion may take: a raster whose size asks for more triangles
    // than fit is refused before they are made.
    std::size_t memoryBytes = static_cast<std::size_t>(-1);
    // What sets that limit, as the refusal names it.
    const char* memorySetBy = "--memory-limit sets it";
};

// Two triangles for each cell between four neighbouring samples of the raster's first
// band, faces up, on the diagonal from sample (i + 1, j) to (i, j + 1); cells with a
// sample that the raster marks as having no data are left out. Every sample lies where
// SampleLayout puts it, worked out in double: east along +x and north along -z, whatever
// the order of the raster's rows and columns; a raster georeferenced in degrees is placed
// in metres of its UTM zone, with a line on err that says so. Writes a hint on err when
// the heights look like raw 16-bit steps. Throws ConvertError for a file that GDAL cannot
// read, holds fewer than 2 x 2 samples or no cell with data, or a sample that is not a
// number (and not marked as no data).
std::vector<SourceFace> importHeightMap(const std::string& path,
                                        const HeightMapPlacement& placement, std::ostream& err);

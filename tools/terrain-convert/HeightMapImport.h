#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Face.h"

// How the samples of a height map become ground.
struct HeightMapPlacement {
    // World units between neighbouring samples. Unset: the raster's own georeference
    // where it has one (the sample at column i, row j lies at the georeferenced centre of
    // that pixel, east along +x and north along -z), else 1.
    std::optional<double> cellSize;
    // Multiplies every sample (after the raster's own scale and offset) into a height.
    double heightScale = 1.0;
};

// Two triangles for each cell between four neighbouring samples of the raster's first
// band, faces up, on the diagonal from sample (i + 1, j) to (i, j + 1); cells with a
// sample that the raster marks as having no data are left out. Column i runs along +x and
// row j along +z (down the picture, south). Throws ConvertError for a file that GDAL
// cannot read, holds fewer than 2 x 2 samples or no cell with data, or a sample that is
// not a number (and not marked as no data) or beyond the range of floats once scaled.
// A raster georeferenced in degrees is read as it is, with a line on err that says so
// (give cellSize to lay it out in the heights' units).
std::vector<Face> importHeightMap(const std::string& path, const HeightMapPlacement& placement,
                                  std::ostream& err);

#pragma once

#include <iosfwd>

#include "TerrainGenOptions.h"
#include "TerrainShapes.h"

// The grid of quads that the terrain covers, and its records written tile by tile (a tile
// of 25 x 7 quads is one patch of 350 triangles of the loader), each grid point formatted
// once so that a corner shared by several triangles has the same digits in every record.

// The quads to write: how many across (x) and along (z), where the first grid point lies
// and the spacing in x and z; how many records, which may leave the last row incomplete;
// and how the rows form bands of tiles.
struct Grid {
    int columns;
    int rows;
    double xStart;
    double zStart;
    double xCell;
    double zCell;
    long long triangles;
    // Bands of about equal height, at most 7 rows: a grid of given rows has no short
    // last band, a strip across the whole width whose patch would be long and thin. A grid
    // made from a count has bands of 7 rows and the rest, where the count ends.
    bool evenBands;
};

// The grid for the requested count: square quads, tiles of 25 x 7 quads.
Grid gridForCount(const Options& options);
// The grid of the given columns and rows over [-W, W] in x and z.
Grid gridForColumnsAndRows(const Options& options);

// One triangle that covers the square [-w, w] in x and z.
void writeSingleTriangle(std::ostream& out, const Options& options);
// Every record of the grid, with the heights of the shape.
void writeGrid(std::ostream& out, const Options& options, const Grid& grid,
               const HeightFunction& height);

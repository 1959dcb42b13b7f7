#pragma once

// The shape of the collision grid's cells, shared by the files that build it and walk it.
namespace collisionGridLayout {

// Cells along one axis at most: the locality key gives each axis half its bits.
inline constexpr int cellsPerAxis = 4096;

// The grid keeps the highest box of each block of this many cells square, so that a query
// far above the triangles below it passes them by without reading their boxes.
inline constexpr int cellsPerBlock = 4;

}  // namespace collisionGridLayout

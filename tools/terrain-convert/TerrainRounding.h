#pragma once

#include <string>
#include <vector>

#include "Face.h"
#include "SourceFace.h"

// The most that the one rounding to float may move a corner, as a share of the terrain's
// typical edge (the median edge length): a thousandth of a cell is below what the eye or
// the ball can tell, while a float at a northing of 5.4 million metres, 0.5 apart, moves a
// 1 m lidar cell's corners by a quarter of it and merges the rows of a 0.5 m one.
inline constexpr double largestRoundingPerEdge = 1.0e-3;

// Where the rounding leaves the terrain, for the refusal's message.
enum class RoundingAdvice {
    // The terrain lies where it came: moving it near the origin first keeps it exact.
    giveCentre,
    // It has been moved over the drop square already: it is too wide for its cells.
    tooWide,
};

// The terrain in floats, each corner the float nearest to its place in double. Throws
// ConvertError, naming the file, when a corner leaves the range of floats, or when the
// rounding would move a corner by more than largestRoundingPerEdge of the typical edge:
// the line says how far, and what keeps it exact.
std::vector<Face> roundToFloats(const std::vector<SourceFace>& faces, const std::string& path,
                                RoundingAdvice advice);

// The median length of the terrain's edges that have one (every edge of up to about a
// million triangles spread over the list), or 0 when none has.
double typicalEdgeLength(const std::vector<SourceFace>& faces);

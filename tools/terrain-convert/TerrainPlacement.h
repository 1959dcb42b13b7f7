#pragma once

#include <optional>
#include <vector>

#include "SourceFace.h"

// Height, world units, that a centred terrain's ground under the drop points keeps below
// the drop height 10: a ball dropped over the highest of it falls this far (less its
// radius of 0.1) before it touches, and so is moving when it first does; a ball that
// touches at rest is dropped anew at once.
inline constexpr double dropClearance = 2.0;

// A move of the whole terrain, in double, applied before the one rounding to float.
struct TerrainMove {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool moves() const { return x != 0.0 || y != 0.0 || z != 0.0; }
};

// The move that brings the terrain over the drop square: the middle of its box in x and z
// over the middle of the square (x = z = 0), and the highest ground under the 41 x 41 drop
// points (where an up-facing triangle covers one) to 10 - dropClearance, so that a ball
// dropped on any of them lands after a short fall, however high or low the terrain lies.
// Where no drop point has ground, the top of the whole terrain goes there instead.
TerrainMove centringMove(const std::vector<SourceFace>& faces);

void moveTerrain(std::vector<SourceFace>& faces, const TerrainMove& move);

// The highest ground under the drop points (at whole x and z from -20 to 20) of the
// terrain moved by moveX and moveZ, or none: the height at a drop point of each up-facing
// triangle that covers it (edges and corners included), worked out in double.
std::optional<double> highestGroundUnderDropPoints(const std::vector<SourceFace>& faces,
                                                   double moveX = 0.0, double moveZ = 0.0);

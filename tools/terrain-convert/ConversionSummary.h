#pragma once

#include <string>
#include <vector>

#include "Face.h"
#include "TerrainPlacement.h"

// The one line that terrain-convert writes on success, without a newline: what was made
// and where it lies, so that a user sees at once whether a ball can land on it, e.g.
// "terrain-convert: wrote "hills.txt": 89700 triangles; x from -150 to 150, z from -150
// to 150, heights from -3.5 to 8; 1681 of 1681 drop points have ground; moved by
// (-514340.5, -1203.25, 4186150.5)". A terrain with drop points that lack ground, not
// moved over them, is told how to move it.
std::string conversionSummary(const std::string& output, const std::vector<Face>& faces,
                              const TerrainMove& move, bool centred);

#pragma once

#include <vector>

#include "Face.h"

// Height, world units, that a centred terrain's top keeps below the drop height 10: a ball
// dropped over the highest point falls this far (less its radius of 0.1) before it touches,
// and so is moving when it first does; a ball that touches at rest is dropped anew at once.
inline constexpr double dropClearance = 2.0;

// Moves the terrain so that the middle of its box in x and z lies over the middle of the
// drop square (x = z = 0) and, when its top is higher than 10 - dropClearance, down so
// that the top is there; a lower terrain keeps its heights. The shapes stay as they are.
void centreOverDropSquare(std::vector<Face>& faces);

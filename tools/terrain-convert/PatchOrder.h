#pragma once

#include <vector>

#include "SourceFace.h"

// Puts the triangles in the order of a Hilbert curve through their middles in x and z, so
// that each run of 350 in a row, which the loader makes one patch with one bounding box,
// lies in one small region of about equal width and depth: the patch boxes then keep most
// patches out of each search. The curve visits the terrain's box in x and z on a grid of
// 65536 x 65536 places; triangles on one place keep their order among themselves.
void orderIntoPatches(std::vector<SourceFace>& faces);

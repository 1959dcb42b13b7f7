#pragma once

// Degrees per radian used for every angle that the triangle frames hand to the matrix
// stack. It is deliberately a little larger than 180 / pi = 57.2957795: each frame
// rotation turns by about 8e-7 of its angle more than the arc cosine gave, and the
// frames keep that effect (the standard copy and the edge ends have the resulting
// stray y and z components reset to exactly 0).
constexpr float kDegreesPerRadian = 57.295826f;

// The exact half turn used when an edge already points along -x: no conversion factor.
constexpr float kHalfTurnDegrees = 180.0f;

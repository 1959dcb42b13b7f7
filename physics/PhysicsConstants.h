#pragma once

// The constants of the ball's motion and of its contacts with the terrain, each named
// once. Times of impact are fractions of one step's segment (dimensionless).

// Acceleration of gravity, world units per second squared, along -y (+y is up).
inline constexpr float gravityY = -9.8f;

// Speed, world units per second, at or below which a ball that touches the terrain counts
// as at rest and is dropped anew.
inline constexpr float defaultRestSpeed = 0.5f;

// Numeric margin, world units: the margin of the face test's inside checks, and the
// padding of the patch boxes and of the terrain's box, so that a ball within it of a
// triangle counts as touching it.
inline constexpr float defaultInsideMargin = 1e-5f;

// Window, fraction of a step: a face touched within it of the earliest time found counts
// as touched at the same moment, and its normal is blended in. It has the inside margin's
// value, the same float, which the engine's getTolerance gives.
inline constexpr float defaultBlendWindow = 1e-5f;
static_assert(defaultBlendWindow == defaultInsideMargin);

// Fraction of the mirrored velocity a bounce keeps, tangential part included
// (dimensionless): each bounce loses 10 % of the speed, so bouncing dies out.
inline constexpr float restitution = 0.9f;

// Height, world units, from which a ball at rest is dropped anew: high above any terrain.
inline constexpr float respawnHeight = 10.0f;

// Half-width, world units, of the square over which a dropped ball lands: x and z are
// whole numbers from -respawnRange to +respawnRange, the extent of the terrain.
inline constexpr int respawnRange = 20;

// Most bounces that one step may resolve. A ball stuck in contact (contacts at t = 0 that
// keep the whole time) would otherwise loop for ever; at the bound it is dropped anew.
inline constexpr int bounceBound = 1000;

// The time of impact that means "no contact during this step" (fraction of the step).
inline constexpr float noContact = 1.0f;

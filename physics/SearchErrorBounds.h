#pragma once

// The error model of the collision grid: how far, beyond where exact arithmetic would
// put it, a contact test can report a contact, and the room that the grid's own double
// arithmetic leaves for its rounding. docs/collision-search.md derives each bound (I4).

class Triangle;
class Vector3;

namespace searchError {

// Bound on the linear rounding errors of the face and edge tests, world units per unit of
// the local scale (the segment's distance from the triangle's vertices): ten times the
// 2e-6 that the design note finds (docs/collision-search.md). Values below the smallest normal
// float round by an absolute amount instead, far below absoluteRounding (world units) in all.
inline constexpr double linearErrorPerUnit = 2e-5;
inline constexpr double absoluteRounding = 0x1p-120;

// Bound on the error of the edge test's squared distance, squared world units per squared
// unit of the local scale: eight times what the design note finds.
inline constexpr double quadraticErrorPerUnit2 = 1e-4;

// Bounds on the error of the vertex test's squared distance (the design note derives
// them): per unit of d^2 + |D|^2 + r^2, in float units (2^-24 each), twice the 64 units
// that W.W - r^2 and the root formula can lose; and where values fall below the smallest
// normal float, squared world units, and squared world units times |D|^2 for the
// discriminant's share, each far above the few 2^-150 that those roundings can lose.
inline constexpr double vertexResidualPerUnit2 = 128.0 / 16777216.0;
inline constexpr double vertexUnderflowPerUnit2 = 0x1p-120;
inline constexpr double vertexDiscriminantUnderflow = 0x1p-140;

// The measured frame error is doubled.
inline constexpr double frameSafety = 2.0;

// The bound on the earliest contact uses the vertex box grown by this many times the reach.
inline constexpr double earliestContactSafety = 2.0;

// Room for the rounding of the entry time, computed in double, as a fraction of the step,
// and of the positions it is computed from, per unit of their magnitude: far above the
// few double epsilons that each can be off.
inline constexpr double timeRounding = 1e-9;
inline constexpr double positionRounding = 1e-12;

// Longest edge over inradius; infinite or not a number for a triangle without area.
double sliverFactorOf(const Vector3& v0, const Vector3& v1, const Vector3& v2);
// The largest tilt (rad) of the triangle's three frames, measured on the triangle as the
// contact tests apply them; false when one of them is nowhere near exact.
bool frameErrorOf(const Triangle& triangle, double& largestTilt);
double longestEdge(const Vector3& v0, const Vector3& v1, const Vector3& v2);

}  // namespace searchError

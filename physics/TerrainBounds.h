#pragma once

#include <cstddef>

#include "math/Vector3.h"

class Patch;

// The box of a whole terrain, the union of its patches' boxes, and what follows from it
// for a ball in free flight: gravity pulls only along -y and nothing changes the
// horizontal velocity, so a ball below the lowest point that does not rise, or beside the
// box in x or z that does not move back toward it, can never touch a triangle again.
// A terrain without triangles, or with a box that is not a number somewhere, decides
// nothing: it has no lowest point or side to be beyond.
class TerrainBounds {
  public:
    TerrainBounds() = default;
    // The box of the patches that hold triangles (an empty patch's box is the origin's).
    static TerrainBounds of(const Patch* patches, std::size_t count);

    // Whether a ball of the radius with its centre at position, moving at velocity, is
    // beyond every triangle for ever: its top below the lowest point by more than the
    // tolerance with a velocity that does not point up, or beyond the box in x or z by
    // more than radius + tolerance with a velocity along that axis that does not point
    // back. The contact tests count a ball within the tolerance of a triangle as touching,
    // so the margins leave every contact they can find to them.
    bool leftForEver(Vector3 position, Vector3 velocity, float radius, float tolerance) const;

    bool decides() const { return known; }
    // The box's corners (the origin for a terrain that decides nothing).
    Vector3 lowCorner() const { return boxMin; }
    Vector3 highCorner() const { return boxMax; }

  private:
    bool known = false;
    Vector3 boxMin;
    Vector3 boxMax;
};

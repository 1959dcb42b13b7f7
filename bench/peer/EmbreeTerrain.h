#pragma once

#include <memory>

#include "math/Vector3.h"

class Terrain;

// The terrain's triangles in a ray-tracing library's bounding-volume trees, two ways, for
// holding the pace of our search against them:
//
// - sweep: a user geometry of one primitive per non-degenerate triangle, whose box is the
//   triangle's grown by the ball's radius, and whose hit test runs our own contact tests
//   of that one triangle for the swept ball. The library's tree then does the culling and
//   our tests the rest: the library's traversal with our arithmetic.
// - ray: the same triangles as the library's own triangle mesh, hit by the ball's centre
//   alone: a ball of radius 0, the fastest the library's trees can answer a segment.
//
// The terrain must outlive this: the sweep's hit test reads its triangles.
class EmbreeTerrain {
  public:
    // radius (world units): the largest ball that sweep takes; the boxes are grown by it.
    EmbreeTerrain(const Terrain& terrain, float radius);
    ~EmbreeTerrain();
    EmbreeTerrain(const EmbreeTerrain&) = delete;
    EmbreeTerrain& operator=(const EmbreeTerrain&) = delete;

    // The fraction of the segment at which a ball of the radius, whose centre moves from
    // start to end, first touches a triangle, with the face normal or the normal of the
    // vertex or edge touched there, as the plain scan of that one triangle gives them; 1
    // and an unchanged normal when it touches nothing. Throws std::invalid_argument for a
    // radius above the one the boxes were grown by.
    float sweep(Vector3 start, Vector3 end, float radius, Vector3& normal) const;

    // The fraction of the segment from start to end at which it first crosses a triangle,
    // and that triangle's geometric normal, of unit length (on whichever side the
    // library's winding puts it); 1 and an unchanged normal when it crosses none.
    float ray(Vector3 start, Vector3 end, Vector3& normal) const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

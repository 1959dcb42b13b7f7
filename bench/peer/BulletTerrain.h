#pragma once

#include <memory>

#include "math/Vector3.h"

class Terrain;

// The terrain loaded into a general-purpose collision library as one static triangle mesh
// in a bounding-volume tree, for comparing our sweep with a sphere sweep of that library.
class BulletTerrain {
  public:
    explicit BulletTerrain(const Terrain& terrain);
    ~BulletTerrain();
    BulletTerrain(const BulletTerrain&) = delete;
    BulletTerrain& operator=(const BulletTerrain&) = delete;

    // The fraction of the segment at which a sphere of the radius, whose centre moves from
    // start to end, first touches the mesh, and the contact normal there; 1 and an
    // unchanged normal when it touches nothing.
    float sweep(Vector3 start, Vector3 end, float radius, Vector3& normal);

  private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

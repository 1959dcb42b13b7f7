#pragma once

#include <cstdint>

#include "math/Vector3.h"
#include "physics/PhysicsConstants.h"

class Triangle;
struct TriangleTimes;

// One patch's earliest contact and the normal to bounce off there, taken from the times of
// its triangles in list order: the one place where the normal of a bounce is chosen.
//
// In the order of each triangle's tests: a face touched within the blend window of the best
// time so far is blended into the current normal (the best time stays); a face, vertex or
// edge strictly earlier than the best replaces it, with the face normal or the smoothed
// normal of the vertex or edge. Only a time below 1 changes anything, so that a triangle
// whose tests all report 1 may be left out (docs/collision-search.md, I1, I2 and I9).
class PatchContact {
  public:
    // direction: the ball's displacement, which the smoothed normals read; normal: where
    // the normal of the best contact is written (the search's scratch normal).
    // blendWindow (a fraction of the step) is how near the best time a face's time blends.
    PatchContact(Vector3 direction, float blendWindow, Vector3& normal)
        : direction(direction), blendWindow(blendWindow), normal(normal) {}

    // Takes the triangle's times into the earliest contact and its normal.
    void combine(const Triangle& triangle, const TriangleTimes& times);
    // Writes the normal of the best contact so far, if not yet written.
    void finish();
    // The earliest time so far, 1 for none.
    float earliest() const { return tBest; }

  private:
    // A vertex or an edge of a triangle, which a contact is with.
    struct Feature {
        enum class Kind : std::uint8_t { vertex, edge };
        Kind kind = Kind::vertex;
        // The vertex j or the edge k, 0 to 2.
        int index = 0;
    };

    Vector3 direction;
    float blendWindow;
    Vector3& normal;
    float tBest = noContact;
    // The smoothed normal of a vertex or edge contact is formed only once it is needed (by
    // a face blended into it, or at the end), not for each contact that an earlier one
    // found later then replaces: the triangle of the contact and its feature; none when
    // the normal is written.
    const Triangle* pendingTriangle = nullptr;
    Feature pendingFeature;
};

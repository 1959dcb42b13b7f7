#pragma once

#include "math/Vector3.h"
#include "physics/PatchContact.h"
#include "physics/PhysicsConstants.h"

// The earliest contact over the patches, taken patch by patch in list order, as the
// physics step takes them: only a strictly earlier time replaces the best, so that the
// first patch wins ties, and a patch that reports 1 leaves the best as it was.
class EarliestOverPatches {
  public:
    // n: the scratch normal that every patch's search writes; nBest takes n of the winner.
    EarliestOverPatches(const Vector3& n, Vector3& nBest) : n(n), nBest(nBest) {}

    // A patch searched whole, whose normal is in n.
    void offer(float t) {
        if (t < tMin) {
            tMin = t;
            nBest = n;
        }
    }
    // A patch's search, whose normal is formed only if it wins: a patch that does not win
    // leaves n to the next one, whose search reads it only after writing it (a blend needs
    // a contact before it).
    void offer(PatchContact& patch) {
        if (patch.earliest() < tMin) {
            patch.finish();
            offer(patch.earliest());
        }
    }
    float earliest() const { return tMin; }

  private:
    const Vector3& n;
    Vector3& nBest;
    float tMin = noContact;
};

/*
 * Shifts a whole terrain rigidly in two passes: the first finds the box around all corners, the
 * second adds one offset per axis to each corner.
 */
#include "TerrainPlacement.h"

#include <algorithm>
#include <limits>

#include "physics/PhysicsConstants.h"

void centreOverDropSquare(std::vector<Face>& faces) {
    // Inverted bounds, so the first corner replaces both; with no faces the offsets below come out
    // unusable but are applied to nothing.
    double low[3] = {std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[3] = {-low[0], -low[1], -low[2]};
    for (const Face& f : faces) {
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], static_cast<double>((*v)[i]));
                high[i] = std::max(high[i], static_cast<double>((*v)[i]));
            }
        }
    }
    const double top = respawnHeight - dropClearance;
    // With the top limit at 8, a peak at 11 gives -3 in y and one at 5 gives 0; x from 2 to 6
    // gives -4.
    const double shift[3] = {-(low[0] + high[0]) / 2.0, std::min(0.0, top - high[1]),
                             -(low[2] + high[2]) / 2.0};
    // Equal corners get equal sums and round alike, so triangles that share a corner still meet
    // exactly.
    for (Face& f : faces) {
        for (Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            for (int i = 0; i < 3; ++i) {
                (*v)[i] = static_cast<float>(static_cast<double>((*v)[i]) + shift[i]);
            }
        }
    }
}

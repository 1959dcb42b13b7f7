#pragma once

#include "geometry/Triangle.h"
#include "math/Matrix4.h"

// The frames of a triangle as whole 4x4 matrices, made on the first request for one.
struct Triangle::WholeFrames {
    Matrix4 frames[3];

    void fill(const AffineMatrix (&affine)[3]) {
        for (int k = 0; k < 3; ++k) {
            frames[k] = affine[k].whole();
        }
    }
};

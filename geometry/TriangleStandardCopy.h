#pragma once

#include <atomic>
#include <cstdint>

#include "geometry/Triangle.h"

// The vertex objects of an auxiliary triangle and the frameless triangle built on them,
// in the order that its frame computation needs: vertex 0 is the edge's start, vertex 2
// its end, vertex 1 the remaining vertex. The frame computation overwrites the vertex
// values with their coordinates in the frame. The triangle points into copies, so the
// holder is never copied or moved; it is filled anew for each computation instead.
struct Triangle::StandardCopy {
    Vector3 copies[3];
    Triangle triangle;

    StandardCopy() = default;
    StandardCopy(const StandardCopy&) = delete;
    StandardCopy& operator=(const StandardCopy&) = delete;

    // Copies v0, v1, v2 and builds the auxiliary triangle of edge k on the copies: edge
    // k = 0 gives (C0, C1, C2), k = 1 (C0, C2, C1), k = 2 (C1, C0, C2).
    void fill(const Vector3& v0, const Vector3& v1, const Vector3& v2, int k) {
        copies[0] = v0;
        copies[1] = v1;
        copies[2] = v2;
        triangle = Triangle(&copies[edgeStartVertex[k]], &copies[edgeThirdVertex[k]],
                            &copies[edgeEndVertex[k]], true);
    }
};

// The standard copy as the copies of a triangle share it: the auxiliary triangle of frame
// 0 as the construction left it, made again from the values that the triangle keeps of it
// (its vertex 0 is the origin, vertex 1 (s1x, 0, s1z) and vertex 2 (edgeLength[0], 0, 0),
// the other values exact zeros). Released with the last copy that shares it.
struct Triangle::SharedStandardCopy {
    std::atomic<std::uint32_t> shares{1};
    StandardCopy copy;
};

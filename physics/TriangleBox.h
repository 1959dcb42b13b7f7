#pragma once

#include <array>
#include <cstdint>

#include "physics/BoundQuantization.h"

class Triangle;

// What the collision grid keeps of one triangle: its vertex box, the band along
// its normal and the half-space across its longest edge that hold it, and its error
// factors, each rounded outwards so that the box holds at least what the triangle's
// contact tests can reach (docs/collision-search.md, I6).

// The product of the quantized direction with v: the same expression wherever the bounds
// take it, for a triangle's vertices as for a segment.
inline double alongDirection(const std::int16_t (&steps)[3], const double (&v)[3]) {
    return (steps[0] * v[0] + steps[1] * v[1] + steps[2] * v[2]) * (1.0 / directionSteps);
}

// A triangle's vertex box, and how far a face contact may lie outside the triangle per
// unit of the inside checks' margin (see TriangleBox::of). A triangle whose reach nothing
// bounds (a sliver, a degenerate or non-finite one, one with a defect or with frames far
// from exact, one whose factors do not fit their byte) is marked unbounded.
struct TriangleBox {
    // The box of triangle number index of the list that a grid is built from.
    static TriangleBox of(const Triangle& triangle, std::int32_t index);

    float lo[3];
    float hi[3];
    // The triangle's unit normal, in steps of 1 / directionSteps.
    std::int16_t normal[3];
    // The unit vector in the triangle's plane across its longest edge, away from the
    // third vertex (the triangle's box leaves out least of what lies beyond that edge),
    // in the same steps.
    std::int16_t side[3];
    // Its place in the list the grid was built from, and the cell it is kept in (for
    // a binned one).
    std::int32_t index;
    std::int32_t cell;
    // The least and the largest n . V over its vertices V, for its unit normal n: the
    // band along the normal that holds the triangle; and the largest side . V, the
    // half-space across the longest edge that holds it; each rounded outwards.
    float planeLo;
    float planeHi;
    float sideHi;
    // The sliver factor, and how far the triangle's frames may misplace a point near
    // it: frameSlack plus frameTilt times the point's distance beyond the triangle
    // (world units); each stored as an upper bound in one byte (see BoundCode).
    std::uint8_t sliverFactor;
    std::uint8_t frameSlack;
    std::uint8_t frameTilt;
    bool unbounded;
};

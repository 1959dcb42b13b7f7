#pragma once

#include <array>
#include <cstdint>

// How the collision grid rounds what it keeps of a triangle so that the kept values still
// bound the true ones (docs/collision-search.md, I6): a float not above or not below a
// double, a unit direction in 16-bit steps, and a non-negative factor in one byte.

// A direction is kept as three 16-bit integers, in steps of 1 / directionSteps. The band
// along such a direction still holds the triangle, as along any direction (it is only a
// little wider than along the exact one); its length is 1 to within directionScale, by
// which the bands are widened.
inline constexpr double directionSteps = 32767.0;
inline constexpr double directionScale = 1.0 + 1e-4;

// A non-negative factor stored in one byte as an upper bound: code 0 is 0, code c > 0
// stands for 2^((c - 128) / 8), so that a stored factor is at most 9 % above the true one.
// Codes run up to 2^(127 / 8), about 60000.
struct BoundCode {
    static constexpr int offset = 128;
    static constexpr double stepsPerOctave = 8.0;

    static double value(std::uint8_t code) { return values[code]; }
    static bool fits(double x) { return x >= 0.0 && x <= value(255); }
    // The smallest code whose value is at least x (which fits); 0 for x not above 0 or
    // not a number.
    static std::uint8_t of(double x);

  private:
    // The value of every code, computed once before any grid is built.
    static const std::array<double, 256> values;
};

// The largest float not above x (not a number for not a number; the largest float for x
// beyond it, minus infinity for x at or below minus the largest float), and the least
// float not below x (the same turned over).
float floatAtMost(double x);
float floatAtLeast(double x);

// The direction u (of length at most 1) in steps of 1 / directionSteps: each component
// clamped to [-1, 1] and rounded to the nearest step; 0 where it is not finite.
void quantizeDirection(const double (&u)[3], std::int16_t (&steps)[3]);

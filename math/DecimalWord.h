#pragma once

#include <string_view>

// The result of reading one word of input as a number.
enum class NumberWord {
    ok,
    notANumber,  // not in decimal notation: "abc", "1.5x", "nan", "inf", "0x1p3", " 1"
    outOfRange,  // decimal, but beyond the largest value of the type: "1e39" for a float
};

// Reads the whole word as one number in decimal notation: an optional sign ('+' or '-'),
// digits with an optional fraction (or a fraction alone, ".5"), and an optional exponent
// ("e" or "E", an optional sign, digits). The value is the one that strtof / strtod give
// for the word, rounded to nearest: a value too small for the type reads as zero or the
// nearest subnormal, one too large is refused as out of range. Hexadecimal numbers,
// "inf" and "nan" are not decimal notation. A refused word leaves value alone.
//
// This is the one reader of the numbers that a user types or writes: the mesh file, the
// console menu and the simulator's command line and sweep lines.
NumberWord parseDecimalWord(std::string_view word, float& value);
NumberWord parseDecimalWord(std::string_view word, double& value);

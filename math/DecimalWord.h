#pragma once

#include <cstddef>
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
// The mesh file, the console menu and the simulator's command line and sweep lines read
// their numbers with it.
NumberWord parseDecimalWord(std::string_view word, float& value);
NumberWord parseDecimalWord(std::string_view word, double& value);

// Reads the number in decimal notation that begins text, as parseDecimalWord reads a word,
// up to the first byte that cannot continue it: its offset is set in length, when the
// result is not notANumber. For a reader of words that end at a separator of its own,
// which then reads each number in one pass.
NumberWord parseDecimalPrefix(std::string_view text, float& value, std::size_t& length);

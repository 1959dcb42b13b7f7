#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One query of the simulator's sweep mode: a line "sx sy sz ex ey ez r" with the start
// and end of the ball's centre and its radius.
struct SweepLine {
    float start[3];
    float end[3];
    float radius;
};

// The bytes that a sweep line may hold before its line end, a carriage return included. A
// line of seven floats as programs write them is never longer than about 7 * 50 bytes (a
// float's shortest decimal has at most 9 significant digits, and even 1e-45 written out
// without an exponent takes under 50 characters); 4096 leaves room for any padding, yet
// a line without an end is refused after this much is read, not after the whole of it.
constexpr std::size_t longestSweepLine = 4096;

// Why a line longer than longestSweepLine is refused.
std::string sweepLineTooLong();

// Exactly seven finite numbers separated by blanks or tabs (a carriage return before the
// line end is allowed), the last one, the radius, not below 0, in at most longestSweepLine
// bytes; or nothing, and then, when fault is given, why not in words that name the word at
// fault.
std::optional<SweepLine> parseSweepLine(std::string_view line, std::string* fault = nullptr);

#pragma once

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

// Exactly seven finite numbers separated by blanks or tabs (a carriage return before the
// line end is allowed), the last one, the radius, not below 0; or nothing, and then, when
// fault is given, why not in words that name the word at fault.
std::optional<SweepLine> parseSweepLine(std::string_view line, std::string* fault = nullptr);

// The quick reading of the common line, which parseSweepLine tries first: seven numbers
// written plainly (an optional '-', digits with at most 10 after the point that make a
// whole number of at most 2^24, no exponent), each read as the float nearest to it, the
// radius not negative; or
// nothing when the line is not such a line, which tells nothing about the line (then
// parseSweepLine reads it word by word). Every line it reads, it reads as the word-by-word
// reading does.
std::optional<SweepLine> readPlainSweepLine(std::string_view line);

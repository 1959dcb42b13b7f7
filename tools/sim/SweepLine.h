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

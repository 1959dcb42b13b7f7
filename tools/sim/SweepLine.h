#pragma once

#include <optional>
#include <string_view>

// One query of the simulator's sweep mode: a line "sx sy sz ex ey ez r" with the start
// and end of the ball's centre and its radius.
struct SweepLine {
    float start[3];
    float end[3];
    float radius;
};

// Exactly seven finite numbers separated by blanks or tabs (a carriage return before the
// line end is allowed), or nothing.
std::optional<SweepLine> parseSweepLine(std::string_view line);

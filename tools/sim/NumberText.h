#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as the simulator reads and writes them. Output uses the shortest decimal form
// that reads back as the same value (std::to_chars), so a row of the simulator's output
// holds the exact floats of the run; input accepts what the C library's strtof / strtod
// accept for a whole token (an optional sign, digits, fraction, exponent).
void appendFloat(std::string& out, float value);
std::string formatFloat(float value);

// The whole token as a float / double, or nothing when it is not a number from end to
// end. Values that are not finite are returned as read; callers decide whether they allow
// them.
std::optional<float> parseFloat(std::string_view token);
std::optional<double> parseDouble(std::string_view token);

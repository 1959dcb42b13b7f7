#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the simulator reads and writes them. Output uses the shortest decimal form
// that reads back as the same value (std::to_chars), so a row of the simulator's output
// holds the exact floats of the run; input is read as the mesh file and the console read
// theirs: a whole token in decimal notation (an optional sign, digits, fraction, exponent).
void appendFloat(std::string& out, float value);
std::string formatFloat(float value);
// The values (at most 8) as one row of comma-separated numbers, then a line end.
void appendRow(std::string& out, std::initializer_list<float> values);

// The whole token as a float / double, or nothing when it is not a decimal number from
// end to end or is beyond the range of the type. Every value returned is finite.
std::optional<float> parseFloat(std::string_view token);
std::optional<double> parseDouble(std::string_view token);

#include "NumberText.h"

#include <cassert>
#include <charconv>

#include "math/DecimalWord.h"

namespace {

// Longest shortest-form float: sign, 9 digits, point, exponent "e-45".
constexpr int floatTextCapacity = 32;

// The shortest digits that read back as the value, in fixed or scientific form, whichever
// is shorter (fixed on a tie), as std::to_chars writes them: "0.001", "1e-05", "-2.5e+11".
// A printer of our own over {fmt}'s Dragonbox wrote a row of four floats in 73 ns where
// to_chars takes 77 (BM_SweepText_WriteRow, medians of interleaved runs), under a
// hundredth of the 580 ns that a line of the sweep mode takes end to end on the default
// terrain (BM_SweepMode): not worth a second printer.
char* writeShortest(char* first, float value) {
    return std::to_chars(first, first + floatTextCapacity, value).ptr;
}

template <typename Number>
std::optional<Number> parseWhole(std::string_view token) {
    Number value{};
    if (parseDecimalWord(token, value) != NumberWord::ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void appendFloat(std::string& out, float value) {
    char buffer[floatTextCapacity];
    out.append(buffer, writeShortest(buffer, value));
}

void appendRow(std::string& out, std::initializer_list<float> values) {
    // The row is written in place and appended once.
    constexpr std::size_t mostValues = 8;
    assert(values.size() <= mostValues);
    char row[mostValues * (floatTextCapacity + 1) + 1];
    char* end = row;
    for (const float v : values) {
        if (end != row) {
            *end++ = ',';
        }
        end = writeShortest(end, v);
    }
    *end++ = '\n';
    out.append(row, end);
}

std::string formatFloat(float value) {
    std::string text;
    appendFloat(text, value);
    return text;
}

std::optional<float> parseFloat(std::string_view token) {
    return parseWhole<float>(token);
}

std::optional<double> parseDouble(std::string_view token) {
    return parseWhole<double>(token);
}

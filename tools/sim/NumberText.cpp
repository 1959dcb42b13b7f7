#include "NumberText.h"

#include <charconv>

#include "math/DecimalWord.h"

namespace {

// Longest shortest-form float: sign, 9 digits, point, exponent "e-45".
constexpr int floatTextCapacity = 32;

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
    const auto result = std::to_chars(buffer, buffer + floatTextCapacity, value);
    out.append(buffer, result.ptr);
}

void appendRow(std::string& out, std::initializer_list<float> values) {
    bool first = true;
    for (const float v : values) {
        if (!first) {
            out += ',';
        }
        first = false;
        appendFloat(out, v);
    }
    out += '\n';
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

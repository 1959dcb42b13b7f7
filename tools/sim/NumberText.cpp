#include "NumberText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace {

// Longest shortest-form float: sign, 9 digits, point, exponent "e-45".
constexpr int floatTextCapacity = 32;

// strtof and strtod skip leading white space and accept a leading '+'; a token never
// holds white space, so only a complete parse of the whole token counts.
template <typename Number, typename Parse>
std::optional<Number> parseWhole(std::string_view token, Parse parse) {
    if (token.empty() || std::isspace(static_cast<unsigned char>(token.front()))) {
        return std::nullopt;
    }
    const std::string text(token);
    char* end = nullptr;
    const Number value = parse(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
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

std::string formatFloat(float value) {
    std::string text;
    appendFloat(text, value);
    return text;
}

std::optional<float> parseFloat(std::string_view token) {
    return parseWhole<float>(token, [](const char* s, char** end) { return std::strtof(s, end); });
}

std::optional<double> parseDouble(std::string_view token) {
    return parseWhole<double>(token, [](const char* s, char** end) { return std::strtod(s, end); });
}

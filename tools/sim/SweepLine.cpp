#include "SweepLine.h"

#include "NumberText.h"

namespace {

constexpr int numbersPerLine = 7;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<SweepLine> parseSweepLine(std::string_view line) {
    float values[numbersPerLine];
    int count = 0;
    std::size_t at = 0;
    while (true) {
        // Skip to the next token.
        while (at < line.size() && isSeparator(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        std::size_t tokenEnd = at;
        while (tokenEnd < line.size() && !isSeparator(line[tokenEnd])) {
            ++tokenEnd;
        }
        if (count == numbersPerLine) {
            return std::nullopt;  // more than seven numbers
        }
        const std::optional<float> value = parseFloat(line.substr(at, tokenEnd - at));
        if (!value) {
            return std::nullopt;
        }
        values[count++] = *value;
        at = tokenEnd;
    }
    if (count != numbersPerLine) {
        return std::nullopt;
    }
    return SweepLine{
        {values[0], values[1], values[2]}, {values[3], values[4], values[5]}, values[6]};
}

#include "SweepLine.h"

#include <string>
#include <utility>

#include "NumberText.h"
#include "math/QuotedWord.h"

namespace {

constexpr int numbersPerLine = 7;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Records why a line cannot be read, for a caller that asks.
std::optional<SweepLine> refuse(std::string* fault, std::string why) {
    if (fault != nullptr) {
        *fault = std::move(why);
    }
    return std::nullopt;
}

}  // namespace

std::optional<SweepLine> parseSweepLine(std::string_view line, std::string* fault) {
    float values[numbersPerLine];
    std::string_view radiusWord;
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
        const std::string_view word = line.substr(at, tokenEnd - at);
        if (count == numbersPerLine) {
            return refuse(fault, "more than seven numbers, from " + quotedWord(word) + " on");
        }
        const std::optional<float> value = parseFloat(word);
        if (!value) {
            return refuse(fault, quotedWord(word) + " is not a finite decimal number");
        }
        values[count++] = *value;
        radiusWord = word;
        at = tokenEnd;
    }
    if (count != numbersPerLine) {
        return refuse(fault, std::to_string(count) + (count == 1 ? " number" : " numbers") +
                                 " where seven are needed");
    }
    // -0 is no smaller than 0: a ball of no size, which touches what its centre does.
    if (values[6] < 0.0f) {
        return refuse(fault, "the radius " + quotedWord(radiusWord) + " is negative");
    }
    return SweepLine{
        {values[0], values[1], values[2]}, {values[3], values[4], values[5]}, values[6]};
}

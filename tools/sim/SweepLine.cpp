#include "SweepLine.h"

#include <cstddef>
#include <string>
#include <utility>

#include "NumberText.h"
#include "math/DecimalWord.h"
#include "math/QuotedWord.h"

namespace {

constexpr int numbersPerLine = 7;

bool isSeparator(char c) {
    // ' ', and '\t' '\v' '\f' '\r' (9, 11, 12, 13) without the line end '\n' (10).
    return c == ' ' || (static_cast<unsigned char>(c - '\t') <= '\r' - '\t' && c != '\n');
}

// Records why a line cannot be read, for a caller that asks.
std::optional<SweepLine> refuse(std::string* fault, std::string why) {
    if (fault != nullptr) {
        *fault = std::move(why);
    }
    return std::nullopt;
}

// Reads the word at `at` into value as every other reader of numbers here does (through
// fast_float), in one pass over it; the pointer after it, or nullptr when it is not a
// finite decimal number. A reader of our own for the plainest words ("-1.25") read a
// line in 44 ns where this takes 61 (BM_SweepText_ReadLine, medians of interleaved runs),
// a thirtieth of the 580 ns that a line takes end to end (BM_SweepMode, default terrain):
// not worth a second reader.
const char* readNumber(const char* at, const char* end, float& value) {
    std::size_t length = 0;
    const std::string_view text(at, static_cast<std::size_t>(end - at));
    if (parseDecimalPrefix(text, value, length) != NumberWord::ok) {
        return nullptr;
    }
    const char* const after = at + length;
    return after == end || isSeparator(*after) ? after : nullptr;
}

// The line read in one pass, or nothing when it is not seven finite decimal numbers, the
// radius not negative.
std::optional<SweepLine> readSevenNumbers(std::string_view line) {
    float values[numbersPerLine];
    const char* at = line.data();
    const char* const end = at + line.size();
    for (float& value : values) {
        while (at != end && isSeparator(*at)) {
            ++at;
        }
        if (at == end) {
            return std::nullopt;
        }
        at = readNumber(at, end, value);
        if (at == nullptr) {
            return std::nullopt;
        }
    }
    while (at != end && isSeparator(*at)) {
        ++at;
    }
    if (at != end || values[6] < 0.0f) {
        return std::nullopt;
    }
    return SweepLine{
        {values[0], values[1], values[2]}, {values[3], values[4], values[5]}, values[6]};
}

// The line read word by word, as parseSweepLine reads a line that it refuses: for the
// message that says why.
std::optional<SweepLine> readWordByWord(std::string_view line, std::string* fault) {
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

}  // namespace

std::string sweepLineTooLong() {
    return "longer than " + std::to_string(longestSweepLine) +
           " bytes (seven numbers take a few hundred at most)";
}

std::optional<SweepLine> parseSweepLine(std::string_view line, std::string* fault) {
    if (line.size() > longestSweepLine) {
        return refuse(fault, sweepLineTooLong());
    }
    // One pass over the line, which reads every line that is not refused; a line that is
    // refused is read again, word by word, to say why.
    if (const std::optional<SweepLine> read = readSevenNumbers(line)) {
        return read;
    }
    return readWordByWord(line, fault);
}

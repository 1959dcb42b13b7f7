#include "SweepLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "NumberText.h"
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

// The largest significand that a float holds exactly (2^24), and the powers of ten that it
// does (up to 10^10 = 2^10 5^10, 5^10 < 2^24).
constexpr std::uint64_t exactSignificand = std::uint64_t{1} << 24;
constexpr float exactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::ptrdiff_t mostFractionDigits = 10;
// Digits that a 64-bit significand holds without wrapping around.
constexpr std::ptrdiff_t mostDigits = 19;

bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// Reads the digits from at on into significand; the pointer after them.
const char* readDigits(const char* at, const char* end, std::uint64_t& significand) {
    for (; at != end && isDigit(*at); ++at) {
        significand = significand * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    return at;
}

// Reads "[-]digits[.digits]" from at, which ends at a separator or the line's end, into
// value; the pointer after it, or nullptr when the word is not written so plainly or its
// value is not exact as below. Its digits m (at most 2^24) and its k digits after the point
// are exact in a float, and so is 10^k (k at most 10), so that the one rounding of m / 10^k
// gives the float nearest to the number, as any correct reader of decimals does (Clinger's
// fast path).
const char* readPlainNumber(const char* at, const char* end, float& value) {
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t significand = 0;
    const char* const whole = at;
    at = readDigits(at, end, significand);
    std::ptrdiff_t digits = at - whole;
    std::ptrdiff_t fractionDigits = 0;
    if (at != end && *at == '.') {
        const char* const fraction = at + 1;
        at = readDigits(fraction, end, significand);
        fractionDigits = at - fraction;
        digits += fractionDigits;
    }
    if ((at != end && !isSeparator(*at)) || digits == 0 || digits > mostDigits ||
        significand > exactSignificand || fractionDigits > mostFractionDigits) {
        return nullptr;
    }
    const float magnitude =
        static_cast<float>(significand) / exactPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return at;
}

// Reads the word at `at` into value, the quick way when it is written plainly, else as
// every other reader of numbers here does (parseFloat); the pointer after it, or nullptr
// when it is not a finite decimal number.
const char* readNumber(const char* at, const char* end, float& value) {
    if (const char* after = readPlainNumber(at, end, value)) {
        return after;
    }
    const char* wordEnd = at;
    while (wordEnd != end && !isSeparator(*wordEnd)) {
        ++wordEnd;
    }
    const std::optional<float> read =
        parseFloat(std::string_view(at, static_cast<std::size_t>(wordEnd - at)));
    if (!read) {
        return nullptr;
    }
    value = *read;
    return wordEnd;
}

// The line read in one pass with readWord, or nothing when it is not seven numbers that
// readWord reads, the radius not negative.
template <typename ReadWord>
std::optional<SweepLine> readSevenNumbers(std::string_view line, ReadWord readWord) {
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
        at = readWord(at, end, value);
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

std::optional<SweepLine> readPlainSweepLine(std::string_view line) {
    return readSevenNumbers(line, readPlainNumber);
}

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
    if (const std::optional<SweepLine> read = readSevenNumbers(line, readNumber)) {
        return read;
    }
    return readWordByWord(line, fault);
}

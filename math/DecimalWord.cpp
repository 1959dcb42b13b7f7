#include "math/DecimalWord.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

// The field's fast and exact reader of decimal numbers (Debian's libfast-float-dev), where
// it is installed; the standard library's from_chars otherwise, with the same results.
#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define TRUNDLEBALL_FAST_FLOAT 1
#else
#define TRUNDLEBALL_FAST_FLOAT 0
#endif

namespace {

bool startsANumber(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// The C library's reading of a whole decimal word, for the rare words that from_chars
// reports as out of range: strtof / strtod round an underflow to zero or a subnormal,
// which is what stream extraction gives too, and an overflow to infinity.
float strtoNumber(const std::string& text, float) {
    return std::strtof(text.c_str(), nullptr);
}
double strtoNumber(const std::string& text, double) {
    return std::strtod(text.c_str(), nullptr);
}

template <typename Number>
NumberWord parseDecimal(std::string_view word, Number& value) {
    // Step 1: an optional sign, then a digit or a point. from_chars takes no '+' and
    // would take "inf" and "nan", so the sign is checked here and they never reach it.
    std::size_t first = 0;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        first = 1;
    }
    if (first == word.size() || !startsANumber(word[first])) {
        return NumberWord::notANumber;
    }
    const char* begin = word.data() + (word[0] == '+' ? 1 : 0);
    const char* end = word.data() + word.size();

    // Step 2: the decimal number itself, which must fill the word.
    Number parsed{};
#if TRUNDLEBALL_FAST_FLOAT
    // fast_float rounds as from_chars does, correctly, and several times faster; it rounds
    // an overflow to infinity and an underflow to zero or a subnormal, as the C library
    // does, instead of reporting them.
    const auto [stop, error] =
        fast_float::from_chars(begin, end, parsed, fast_float::chars_format::general);
    if (stop != end || error == std::errc::invalid_argument) {
        return NumberWord::notANumber;
    }
    if (!std::isfinite(parsed)) {
        return NumberWord::outOfRange;
    }
    if (error == std::errc()) {
        value = parsed;
        return NumberWord::ok;
    }
#else
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (stop != end || error == std::errc::invalid_argument) {
        return NumberWord::notANumber;
    }
    if (error == std::errc()) {
        value = parsed;
        return NumberWord::ok;
    }
#endif

    // Step 3: out of range either way: too large is refused, too small reads as the C
    // library rounds it.
    const Number rounded = strtoNumber(std::string(begin, end), Number{});
    if (!std::isfinite(rounded)) {
        return NumberWord::outOfRange;
    }
    value = rounded;
    return NumberWord::ok;
}

}  // namespace

NumberWord parseDecimalWord(std::string_view word, float& value) {
    return parseDecimal(word, value);
}

NumberWord parseDecimalWord(std::string_view word, double& value) {
    return parseDecimal(word, value);
}

#include "math/DecimalWord.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

// The field's fast and exact reader of decimal numbers (Debian's libfast-float-dev).
#include <fast_float/fast_float.h>

namespace {

bool startsANumber(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// The C library's reading of a whole decimal word, for the rare words that fast_float
// reports as out of range: strtof / strtod round an underflow to zero or a subnormal,
// which is what stream extraction gives too, and an overflow to infinity.
float strtoNumber(const std::string& text, float) {
    return std::strtof(text.c_str(), nullptr);
}
double strtoNumber(const std::string& text, double) {
    return std::strtod(text.c_str(), nullptr);
}

// The number that starts text, read up to the first byte that cannot continue it, which
// `length` is set to.
template <typename Number>
NumberWord parseDecimal(std::string_view text, Number& value, std::size_t& length) {
    // Step 1: an optional sign, then a digit or a point. fast_float takes no '+' and
    // would take "inf" and "nan", so the sign is checked here and they never reach it.
    std::size_t first = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        first = 1;
    }
    if (first == text.size() || !startsANumber(text[first])) {
        return NumberWord::notANumber;
    }
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();

    // Step 2: the decimal number itself. fast_float rounds as from_chars does, correctly,
    // and several times faster; it rounds an overflow to infinity and an underflow to
    // zero or a subnormal, as the C library does, or reports them as out of range.
    Number parsed{};
    const auto [stop, error] =
        fast_float::from_chars(begin, end, parsed, fast_float::chars_format::general);
    if (error == std::errc::invalid_argument) {
        return NumberWord::notANumber;
    }
    length = static_cast<std::size_t>(stop - text.data());
    if (error == std::errc() && std::isfinite(parsed)) {
        value = parsed;
        return NumberWord::ok;
    }

    // Step 3: beyond the range of the type: too large is refused, too small reads as the
    // C library rounds it.
    const Number rounded = std::isfinite(parsed) ? strtoNumber(std::string(begin, stop), Number{})
                                                 : parsed;
    if (!std::isfinite(rounded)) {
        return NumberWord::outOfRange;
    }
    value = rounded;
    return NumberWord::ok;
}

// The whole word as one number.
template <typename Number>
NumberWord parseWholeWord(std::string_view word, Number& value) {
    Number parsed{};
    std::size_t length = 0;
    const NumberWord read = parseDecimal(word, parsed, length);
    if (read != NumberWord::notANumber && length != word.size()) {
        return NumberWord::notANumber;
    }
    if (read == NumberWord::ok) {
        value = parsed;
    }
    return read;
}

}  // namespace

NumberWord parseDecimalWord(std::string_view word, float& value) {
    return parseWholeWord(word, value);
}

NumberWord parseDecimalWord(std::string_view word, double& value) {
    return parseWholeWord(word, value);
}

NumberWord parseDecimalPrefix(std::string_view text, float& value, std::size_t& length) {
    return parseDecimal(text, value, length);
}

#include "NumberText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/DecimalWord.h"

// The shortest digits of a float come from the {fmt} library's Dragonbox (Debian's
// libfmt-dev, used header-only), where it is installed: a row is written in about three
// quarters of the time of the standard library's to_chars, whose layout writeShortest
// then gives the digits. Elsewhere
// to_chars does it all, with the same text.
#if __has_include(<fmt/format.h>)
#define FMT_HEADER_ONLY
#include <fmt/format.h>
#define TRUNDLEBALL_DRAGONBOX 1
#else
#define TRUNDLEBALL_DRAGONBOX 0
#endif

namespace {

// Longest shortest-form float: sign, 9 digits, point, exponent "e-45".
constexpr int floatTextCapacity = 32;

#if TRUNDLEBALL_DRAGONBOX
// "00" "01" ... "99": two digits at a time.
constexpr std::array<char, 200> twoDigits = [] {
    std::array<char, 200> table{};
    for (int i = 0; i < 100; ++i) {
        table[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        table[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

// Writes the count decimal digits of value (count at least its digit count) at at.
void writeDigits(char* at, std::uint32_t value, int count) {
    char* end = at + count;
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, twoDigits.data() + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, twoDigits.data() + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
}

// The float as std::to_chars(first, last, value) writes it: the shortest digits that read
// back as the value, in fixed or scientific form, whichever is shorter (fixed on a tie), in
// the "C" locale's printf style ("0.001", "1e-04", "-2.5e+11", "123.456"). Checked against
// to_chars on every float. Zero, infinities, NaN and the fixed forms that end in zeros
// before the point (where to_chars writes the value's own digits instead, "107374176"
// rather than "107374180") are left to to_chars.
char* writeShortest(char* first, float value) {
    char* const last = first + floatTextCapacity;
    if (!std::isfinite(value) || value == 0.0f) {
        return std::to_chars(first, last, value).ptr;
    }
    // The value is significand * 10^exponent, with no zero at the significand's end.
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(value));
    std::uint32_t significand = decimal.significand;
    int exponent = decimal.exponent;
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    // Its digits, and the power of ten of the first one.
    int count = 1;
    for (std::uint32_t rest = significand; rest >= 10; rest /= 10) {
        ++count;
    }
    const int power = exponent + count - 1;
    // The length of either form without the sign.
    const int fixedLength = power >= 0 ? std::max(count, power + 1) + (count > power + 1 ? 1 : 0)
                                       : count + 1 - power;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (std::abs(power) >= 100 ? 3 : 2);
    const bool fixed = fixedLength <= scientificLength;
    if (fixed && power + 1 > count) {
        return std::to_chars(first, last, value).ptr;
    }

    // The digits are written in their place and moved by one where a point goes between
    // them: a few bytes, where reading back a whole block of bytes just written one or two
    // at a time would wait for the stores.
    char* out = first;
    if (value < 0.0f) {
        *out++ = '-';
    }
    if (fixed && power >= 0) {
        // "123.456" or "123"
        writeDigits(out, significand, count);
        if (count > power + 1) {
            for (int k = count; k > power + 1; --k) {
                out[k] = out[k - 1];
            }
            out[power + 1] = '.';
            ++out;
        }
        out += count;
    } else if (fixed) {
        // "0.00123": at most 3 zeros after the point, else the scientific form is shorter
        std::memcpy(out, "0.000", 5);
        out += 2 - power - 1;
        writeDigits(out, significand, count);
        out += count;
    } else {
        // "1.23e-07", at least two digits of exponent
        writeDigits(out + 1, significand, count);
        out[0] = out[1];
        if (count > 1) {
            out[1] = '.';
            out += count + 1;
        } else {
            out += 1;
        }
        *out++ = 'e';
        *out++ = power < 0 ? '-' : '+';
        int magnitude = std::abs(power);
        if (magnitude >= 100) {
            *out++ = static_cast<char>('0' + magnitude / 100);
            magnitude %= 100;
        }
        std::memcpy(out, twoDigits.data() + 2 * magnitude, 2);
        out += 2;
    }
    return out;
}
#else
char* writeShortest(char* first, float value) {
    return std::to_chars(first, first + floatTextCapacity, value).ptr;
}
#endif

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

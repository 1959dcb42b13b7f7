// The decimal reader of every number a user writes: a table of words read whole or
// refused, and a comparison with the C library's strtof / strtod over many random words,
// which must give the same bits wherever the C library reads a plain decimal number.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#include "math/DecimalWord.h"
#include "support/CaseName.h"

namespace {

// ---------------------------------------------------------------------------------------
// Words read whole or refused

struct WordCase {
    const char* name;
    const char* word;
    NumberWord result;
    float value;
};

std::ostream& operator<<(std::ostream& out, const WordCase& c) {
    return out << c.name << " \"" << c.word << '"';
}

class FloatWords : public testing::TestWithParam<WordCase> {};

TEST_P(FloatWords, ReadAsAWhole) {
    float value = -12345.0f;
    EXPECT_EQ(parseDecimalWord(GetParam().word, value), GetParam().result);
    if (GetParam().result == NumberWord::ok) {
        EXPECT_EQ(value, GetParam().value);
    } else {
        EXPECT_EQ(value, -12345.0f) << "a refused word leaves the value alone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatWords,
    testing::Values(WordCase{"Zero", "0", NumberWord::ok, 0.0f},
                    WordCase{"Negative", "-2.5", NumberWord::ok, -2.5f},
                    WordCase{"PlusSign", "+2.5", NumberWord::ok, 2.5f},
                    WordCase{"NoDigitBeforeThePoint", ".5", NumberWord::ok, 0.5f},
                    WordCase{"NoDigitAfterThePoint", "5.", NumberWord::ok, 5.0f},
                    WordCase{"Exponent", "1e3", NumberWord::ok, 1000.0f},
                    WordCase{"CapitalExponentWithSign", "1E+3", NumberWord::ok, 1000.0f},
                    WordCase{"NegativeExponent", "-.5e-1", NumberWord::ok, -0.05f},
                    WordCase{"PointOne", "0.1", NumberWord::ok, 0.1f},
                    WordCase{"LeadingZeros", "007", NumberWord::ok, 7.0f},
                    WordCase{"LargestFloat", "3.4028234e38", NumberWord::ok, 3.4028234e38f},
                    WordCase{"BelowTheSmallestFloat", "1e-50", NumberWord::ok, 0.0f},
                    WordCase{"JustBeyondFloat", "3.5e38", NumberWord::outOfRange, 0},
                    WordCase{"FarBeyondFloat", "1e39", NumberWord::outOfRange, 0},
                    WordCase{"FarBeyondFloatNegative", "-1e39", NumberWord::outOfRange, 0},
                    WordCase{"Empty", "", NumberWord::notANumber, 0},
                    WordCase{"MinusAlone", "-", NumberWord::notANumber, 0},
                    WordCase{"PlusAlone", "+", NumberWord::notANumber, 0},
                    WordCase{"PointAlone", ".", NumberWord::notANumber, 0},
                    WordCase{"MinusAndPoint", "-.", NumberWord::notANumber, 0},
                    WordCase{"PlusMinus", "+-1", NumberWord::notANumber, 0},
                    WordCase{"MinusPlus", "-+1", NumberWord::notANumber, 0},
                    WordCase{"TwoMinuses", "--1", NumberWord::notANumber, 0},
                    WordCase{"NotANumber", "nan", NumberWord::notANumber, 0},
                    WordCase{"NegativeNotANumber", "-nan", NumberWord::notANumber, 0},
                    WordCase{"Infinity", "INF", NumberWord::notANumber, 0},
                    WordCase{"NegativeInfinity", "-infinity", NumberWord::notANumber, 0},
                    WordCase{"HexadecimalWithExponent", "0x1p3", NumberWord::notANumber, 0},
                    WordCase{"Hexadecimal", "0x10", NumberWord::notANumber, 0},
                    WordCase{"ExponentWithoutDigits", "1e", NumberWord::notANumber, 0},
                    WordCase{"ExponentSignWithoutDigits", "1e+", NumberWord::notANumber, 0},
                    WordCase{"ExponentAlone", "e5", NumberWord::notANumber, 0},
                    WordCase{"PointAndExponent", ".e5", NumberWord::notANumber, 0},
                    WordCase{"TwoPoints", "2.5.1", NumberWord::notANumber, 0},
                    WordCase{"TrailingLetter", "1.5x", NumberWord::notANumber, 0},
                    WordCase{"TrailingLetterAfterOverflow", "1e39x", NumberWord::notANumber, 0},
                    WordCase{"LeadingBlank", " 1", NumberWord::notANumber, 0},
                    WordCase{"TrailingBlank", "1 ", NumberWord::notANumber, 0}),
    CaseName{});

TEST(DoubleWords, ReachFurtherThanFloatsAndRefuseTheSameWords) {
    double value = 0.0;
    EXPECT_EQ(parseDecimalWord("1e39", value), NumberWord::ok);
    EXPECT_EQ(value, 1e39);
    EXPECT_EQ(parseDecimalWord("+0.2", value), NumberWord::ok);
    EXPECT_EQ(value, 0.2);
    EXPECT_EQ(parseDecimalWord("1e-400", value), NumberWord::ok);
    EXPECT_EQ(value, 0.0);
    value = 7.0;
    for (const char* word : {"1e309", "-2e308"}) {
        EXPECT_EQ(parseDecimalWord(word, value), NumberWord::outOfRange) << word;
    }
    for (const char* word : {"0x1p-6", "inf", "nan", "+-1", "0.5s", ""}) {
        EXPECT_EQ(parseDecimalWord(word, value), NumberWord::notANumber) << word;
    }
    EXPECT_EQ(value, 7.0) << "a refused word leaves the value alone";
}

// ---------------------------------------------------------------------------------------
// Against the C library

template <typename Number>
bool sameBits(Number a, Number b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float cRead(const std::string& word, char** end, float) {
    return std::strtof(word.c_str(), end);
}
double cRead(const std::string& word, char** end, double) {
    return std::strtod(word.c_str(), end);
}

// What the C library makes of a word: whether it reads all of it as a plain decimal number
// (only digits, signs, points and exponent letters, so no hexadecimal, "inf" or "nan"),
// and the value it gives.
template <typename Number>
struct CReading {
    bool plainDecimal = false;
    Number value{};
};

template <typename Number>
CReading<Number> readWithCLibrary(const std::string& word) {
    CReading<Number> reading;
    if (word.empty() || word.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return reading;
    }
    char* end = nullptr;
    reading.value = cRead(word, &end, Number{});
    reading.plainDecimal = end == word.c_str() + word.size();
    return reading;
}

// How many words of each kind a comparison saw, so that it can show it reached the
// boundaries where a reader is most likely to round differently.
struct Coverage {
    int refused = 0;
    int normal = 0;
    int subnormal = 0;
    int underflowToZero = 0;
    int overflow = 0;
};

// The reader and the C library agree on one word: the same bits where the C library reads
// a plain decimal number to a finite value, out of range where it overflows, and refused
// (the value left alone) everywhere else.
template <typename Number>
void expectSameAsCLibrary(const std::string& word, Coverage& coverage) {
    const CReading<Number> expected = readWithCLibrary<Number>(word);
    const Number untouched = static_cast<Number>(-12345.0);
    Number value = untouched;
    const NumberWord result = parseDecimalWord(word, value);
    if (!expected.plainDecimal) {
        ++coverage.refused;
        EXPECT_EQ(result, NumberWord::notANumber) << word;
        EXPECT_TRUE(sameBits(value, untouched)) << word;
        return;
    }
    if (std::isinf(expected.value)) {
        ++coverage.overflow;
        EXPECT_EQ(result, NumberWord::outOfRange) << word;
        EXPECT_TRUE(sameBits(value, untouched)) << word;
        return;
    }
    const bool hasNonZeroDigit = word.find_first_of("123456789") < word.find_first_of("eE");
    if (expected.value == 0 && hasNonZeroDigit) {
        ++coverage.underflowToZero;
    } else if (std::fpclassify(expected.value) == FP_SUBNORMAL) {
        ++coverage.subnormal;
    } else {
        ++coverage.normal;
    }
    ASSERT_EQ(result, NumberWord::ok) << word;
    EXPECT_TRUE(sameBits(value, expected.value))
        << word << " reads as " << value << ", the C library gives " << expected.value;
}

// Random words in decimal notation: a sign or none (a plus too), digits before and after
// a point (either part may be missing, and leading or trailing zeros are common), and an
// exponent or none, chosen so that most words fall near the ends of the type's range.
class DecimalWords {
  public:
    DecimalWords(int lowestExponent, int highestExponent)
        : lowest(lowestExponent), highest(highestExponent) {}

    std::string next(std::mt19937& random) {
        std::string word;
        word += pick(random, {"", "", "-", "+"});
        const int wholeDigits = count(random, 0, 12);
        const int fractionDigits = count(random, 0, 40);
        appendDigits(word, wholeDigits, random);
        if (fractionDigits > 0 || wholeDigits == 0 || coin(random)) {
            word += '.';
            appendDigits(word, wholeDigits == 0 && fractionDigits == 0 ? 1 : fractionDigits,
                         random);
        }
        if (coin(random) || coin(random)) {
            word += pick(random, {"e", "E"});
            const int exponent = std::uniform_int_distribution<int>(lowest, highest)(random);
            if (exponent >= 0) {
                word += pick(random, {"", "+"});
            }
            word += std::to_string(exponent);
        }
        return word;
    }

  private:
    static bool coin(std::mt19937& random) { return (random() & 1u) != 0; }

    static int count(std::mt19937& random, int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    }

    static const char* pick(std::mt19937& random, std::initializer_list<const char*> choices) {
        return choices.begin()[random() % choices.size()];
    }

    // Runs of zeros and nines as well as random digits: they sit next to rounding edges.
    static void appendDigits(std::string& word, int digits, std::mt19937& random) {
        const int style = count(random, 0, 3);
        for (int i = 0; i < digits; ++i) {
            const char random09 = static_cast<char>('0' + random() % 10);
            word += style == 0 ? '0' : style == 1 ? '9' : random09;
        }
    }

    int lowest;
    int highest;
};

// The exact decimal value of a number of a wider type (every binary fraction has a finite
// decimal expansion), as "d.ddd" and "e-45" without trailing zeros.
struct ExactDecimal {
    std::string mantissa;
    std::string exponent;
};

ExactDecimal exactDecimal(long double x) {
    char text[1200];
    std::snprintf(text, sizeof text, "%.1100Le", x);
    const std::string all(text);
    const std::size_t e = all.find('e');
    std::string mantissa = all.substr(0, e);
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    return {mantissa, all.substr(e)};
}

// The midpoints between neighbouring values of the type, where rounding to even decides,
// and the numbers a hair either side of them: a last digit more, or one digit fewer.
// The midpoint above the largest value is where rounding meets overflow, the one below
// the smallest subnormal where it meets zero.
template <typename Number>
void compareMidpoints(std::mt19937& random, int count, Coverage& coverage) {
    using Bits = std::conditional_t<sizeof(Number) == 4, std::uint32_t, std::uint64_t>;
    const Number largest = std::numeric_limits<Number>::max();
    const Bits largestBits = std::bit_cast<Bits>(largest);
    for (int i = 0; i < count; ++i) {
        // A random finite non-negative value, a third of them among the smallest and a
        // third among the largest.
        Bits bits =
            static_cast<Bits>(std::uniform_int_distribution<std::uint64_t>(0, largestBits)(random));
        if (i % 3 == 1) {
            bits %= 4096;
        } else if (i % 3 == 2) {
            bits = largestBits - bits % 4096;
        }
        const Number low = std::bit_cast<Number>(bits);
        const long double step =
            low == largest ? static_cast<long double>(largest) - std::nextafter(largest, Number{0})
                           : static_cast<long double>(std::nextafter(low, largest)) - low;
        const ExactDecimal exact = exactDecimal(low + step / 2);
        const std::string sign = (random() & 1u) != 0 ? "-" : "";
        expectSameAsCLibrary<Number>(sign + exact.mantissa + exact.exponent, coverage);
        expectSameAsCLibrary<Number>(sign + exact.mantissa + "1" + exact.exponent, coverage);
        if (exact.mantissa.back() != '.') {
            expectSameAsCLibrary<Number>(
                sign + exact.mantissa.substr(0, exact.mantissa.size() - 1) + exact.exponent,
                coverage);
        }
    }
}

// Any short word of the characters a number is made of and a few it is not: the reader
// refuses exactly what the C library does not read whole as a plain decimal number.
template <typename Number>
void compareJunk(std::mt19937& random, int count, Coverage& coverage) {
    const std::string_view alphabet = "0123456789+-.eExXpPinfaINFA \t";
    for (int i = 0; i < count; ++i) {
        std::string word;
        const int length = static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k) {
            word += alphabet[random() % alphabet.size()];
        }
        expectSameAsCLibrary<Number>(word, coverage);
    }
}

// All three kinds of words for one type, every kind of value met at least a hundred
// times, or the comparison has not tested the rounding there. Subnormal values come from
// from_chars, underflows to zero and overflows from the C library's fallback.
template <typename Number>
void compareWithCLibrary(std::uint32_t seed, const DecimalWords& shapes) {
    std::mt19937 random(seed);
    Coverage coverage;
    DecimalWords words = shapes;
    for (int i = 0; i < 200000 && !testing::Test::HasFailure(); ++i) {
        expectSameAsCLibrary<Number>(words.next(random), coverage);
    }
    compareMidpoints<Number>(random, 6000, coverage);
    compareJunk<Number>(random, 50000, coverage);
    EXPECT_GT(coverage.refused, 100);
    EXPECT_GT(coverage.normal, 100);
    EXPECT_GT(coverage.subnormal, 100);
    EXPECT_GT(coverage.underflowToZero, 100);
    EXPECT_GT(coverage.overflow, 100);
}

TEST(DecimalWordAgainstCLibrary, FloatsHaveTheBitsOfStrtof) {
    // Exponents from well below the smallest subnormal (1.4e-45) to above the largest
    // float (3.4e38), allowing for the digits before and after the point.
    compareWithCLibrary<float>(20261221, DecimalWords(-90, 60));
}

TEST(DecimalWordAgainstCLibrary, DoublesHaveTheBitsOfStrtod) {
    // The smallest subnormal double is 4.9e-324, the largest double 1.8e308.
    compareWithCLibrary<double>(1221, DecimalWords(-380, 330));
}

}  // namespace

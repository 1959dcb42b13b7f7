// Words of many digits in a sweep line: each reads as the float nearest to its decimal, as
// the C library's strtof reads it, however many digits it has: 2^64 + 1 is not read as 1
// (a reader that gathers digits in 64 bits wraps there), a 39-digit word reads as its own
// nearest float, and one of 40 digits, beyond the floats, is refused.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SweepLine.h"

namespace {

TEST(SweepLineDigits, LongWordsReadAsTheirNearestFloat) {
    const std::string words[] = {
        "9999999999999999999",                      // 19 digits, below 2^64
        "18446744073709551615",                     // 2^64 - 1
        "18446744073709551616",                     // 2^64
        "18446744073709551617",                     // 2^64 + 1
        "-18446744073709551617",                    //
        "99999999999999999999",                     // 20 nines
        "36893488147419103233",                     // 2^65 + 1
        "100000000000000000000000000000000000001",  // 39 digits, 1e38 + 1
        "0.18446744073709551617",                   // the same digits after a point
        "000000000000000000001",                    // leading zeros: 1
        "18446744073709551617e-19",                 // 1.8446744...
    };
    for (const std::string& word : words) {
        // The word in each of the seven places of a line (the radius taken without its
        // sign, which must not be negative).
        for (int place = 0; place < 7; ++place) {
            std::string line;
            std::string expectedWord = word;
            if (place == 6 && word[0] == '-') {
                expectedWord = word.substr(1);
            }
            for (int k = 0; k < 7; ++k) {
                line += (k == place ? expectedWord : std::string("0.5")) + (k < 6 ? " " : "");
            }
            std::string fault;
            const std::optional<SweepLine> read = parseSweepLine(line, &fault);
            ASSERT_TRUE(read.has_value()) << line << ": " << fault;
            const float value = place < 3   ? read->start[place]
                                : place < 6 ? read->end[place - 3]
                                            : read->radius;
            const float expected = std::strtof(expectedWord.c_str(), nullptr);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
                << expectedWord << " in place " << place << ": " << value;
        }
    }
}

TEST(SweepLineDigits, AWordBeyondTheFloatsIsRefused) {
    for (const std::string& word :
         {std::string("1000000000000000000000000000000000000001"),  // 1e39 + 1
          std::string("-340282366920938463463374607431768211456000")}) {
        std::string fault;
        EXPECT_FALSE(parseSweepLine(word + " 0 0 0 0 0 0.1", &fault).has_value()) << word;
        // (The message shows a long word cut short.)
        EXPECT_NE(fault.find(word.substr(0, 30)), std::string::npos) << fault;
    }
}

}  // namespace

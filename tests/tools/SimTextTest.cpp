// The simulator's text: the sweep line reader, the number format that reads back exactly,
// and the command line (modes, defaults, help, usage errors).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "NumberText.h"
#include "SimOptions.h"
#include "SweepLine.h"
#include "support/CaseName.h"

namespace {

// Compares representations, not values: == would call 0.0f and -0.0f equal, which would hide a
// lost minus sign, and would call a NaN unequal to itself.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------------------
// Sweep lines

struct LineCase {
    // The name labels the case in test output; the line is handed to the reader as it stands, with
    // its tabs or carriage return.
    const char* name;
    const char* line;
    bool readable;
};

// GoogleTest prints a parameter through this operator when it finds one; without it a failure
// would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << c.name;
}

class SweepLineReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(SweepLineReading, ReadsExactlySevenFiniteNumbers) {
    // Only acceptance is checked here. The values a line yields are checked by the SweepLine tests
    // below, and the wording of a refusal by SweepLineFault.
    const LineCase& c = GetParam();
    EXPECT_EQ(parseSweepLine(c.line).has_value(), c.readable) << c.line;
}

// The last four cases pin the sign rule for the radius: -0 is not less than zero and passes, while
// -1e-45 rounds to the smallest negative subnormal, about -1.4e-45, and is refused. 1e39 is
// refused because the largest float is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Lines, SweepLineReading,
    ::testing::Values(LineCase{"plain", "0 1 0 0 -1 0 0.1", true},
                      LineCase{"tabs and blanks", "\t0  1 0\t0 -1 0   0.1  ", true},
                      LineCase{"carriage return", "0 1 0 0 -1 0 0.1\r", true},
                      LineCase{"signs and exponents", "+1 -2e-1 3E2 .5 5. -0 1e-3", true},
                      LineCase{"six numbers", "0 1 0 0 -1 0", false},
                      LineCase{"eight numbers", "0 1 0 0 -1 0 0.1 4", false},
                      LineCase{"empty", "", false}, LineCase{"blank", "   ", false},
                      LineCase{"trailing garbage", "0 1 0 0 -1 0 0.1x", false},
                      LineCase{"comma", "0,1 0 0 -1 0 0.1", false},
                      LineCase{"not a number", "0 1 0 0 -1 0 nan", false},
                      LineCase{"infinite", "inf 1 0 0 -1 0 0.1", false},
                      LineCase{"hexadecimal", "0 1 0 0x1p3 -1 0 0.1", false},
                      LineCase{"beyond float", "0 1 0 0 -1 0 1e39", false},
                      LineCase{"zero radius", "0 1 0 0 -1 0 0", true},
                      LineCase{"minus zero radius", "0 1 0 0 -1 0 -0", true},
                      LineCase{"negative radius", "0 1 0 0 -1 0 -0.1", false},
                      LineCase{"tiny negative radius", "0 1 0 0 -1 0 -1e-45", false}),
    CaseName{});

// Why a line is refused, naming the word at fault, with its bytes written out.
struct LineFault {
    const char* name;
    // A std::string rather than a pointer, because one case has a NUL byte inside the line; a C
    // string would end there and the words after it would be lost.
    std::string line;
    const char* fault;
};

std::ostream& operator<<(std::ostream& out, const LineFault& c) {
    return out << c.name;
}

class SweepLineFault : public ::testing::TestWithParam<LineFault> {};

TEST_P(SweepLineFault, NamesTheWordAtFault) {
    std::string fault;
    // The reader returns nothing and writes its reason through the second argument. The whole text
    // is compared, so any change of wording in the reader has to be made in the cases below too.
    EXPECT_FALSE(parseSweepLine(GetParam().line, &fault).has_value());
    EXPECT_EQ(fault, GetParam().fault);
}

// Too few numbers are reported by their count, with the singular for one; too many are reported by
// the first word beyond the seventh. The NUL case expects the byte spelled out as \x00, so that it
// stays visible in a message.
INSTANTIATE_TEST_SUITE_P(
    Lines, SweepLineFault,
    ::testing::Values(
        LineFault{"word", "0 1 0 0 -1 abc 0.1", "\"abc\" is not a finite decimal number"},
        LineFault{"nul", std::string("0 1 0 0 -1 0\0 0.1", 18),
                  "\"0\\x00\" is not a finite decimal number"},
        LineFault{"six", "0 1 0 0 -1 0", "6 numbers where seven are needed"},
        LineFault{"one", "5", "1 number where seven are needed"},
        LineFault{"eight", "0 1 0 0 -1 0 0.1 4", "more than seven numbers, from \"4\" on"},
        LineFault{"negative radius", "0 1 0 0 -1 0 -0.25", "the radius \"-0.25\" is negative"}),
    CaseName{});

TEST(SweepLine, KeepsTheOrderStartEndRadius) {
    // Six different coordinates show up any swap between start and end or between axes. They and
    // 0.25 are exact in binary, so plain equality is enough.
    const std::optional<SweepLine> line = parseSweepLine("1 2 3 4 5 6 0.25");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->start[0], 1.0f);
    EXPECT_EQ(line->start[2], 3.0f);
    EXPECT_EQ(line->end[0], 4.0f);
    EXPECT_EQ(line->end[2], 6.0f);
    EXPECT_EQ(line->radius, 0.25f);
}

// Plainly written lines against the C library's reader, word by word, on lines of random
// numbers of every length and place of the point: a line is read when strtof reads each
// of its seven words whole (and the radius is not negative), with the floats it gives.
TEST(SweepLine, PlainLinesReadAsTheCLibraryReadsThem) {
    // The seed is fixed and the standard prescribes this engine's sequence, so a failing line
    // comes up again on the next run. Adding or reordering draws changes every line after that
    // point.
    std::mt19937 random(20261221);
    // A count of 0 gives an empty string. That is how words such as "5.", ".5", "." and the empty
    // word arise.
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>('0' + random() % 10);
        }
        return text;
    };
    const auto number = [&] {
        std::string word = random() % 3 == 0 ? "-" : "";
        // Now and then more digits than a float holds exactly.
        // Now and then eight digits or more on one side: read one at a time.
        const bool longer = random() % 8 == 0;
        // Usually 0 to 3 digits before the point and 0 to 4 after it; in about one word in eight,
        // 0 to 9 and 0 to 11.
        const int before = static_cast<int>(random() % (longer ? 10 : 4));
        const int after = static_cast<int>(random() % (longer ? 12 : 5));
        word += digits(before);
        // A quarter of the words get no point. With no digits before it either, such a word is
        // empty or a lone "-", which has to make the line unreadable.
        if (random() % 4 != 0) {
            word += '.' + digits(after);
        }
        return word;
    };
    // Counts the lines that were read, so that the test cannot pass merely because both sides
    // refuse nearly everything. About nine words in ten are readable and a third carry a minus, so
    // roughly a third of the lines should be taken, well above the tenth asked for at the end.
    int taken = 0;
    constexpr int lineCount = 20000;
    for (int n = 0; n < lineCount; ++n) {
        std::vector<std::string> words;
        std::string line = random() % 5 == 0 ? " " : "";
        for (int i = 0; i < 7; ++i) {
            words.push_back(number());
            // An empty word leaves two separators in a row, so the line then holds fewer than
            // seven words and must be refused, just as the check on the separate words expects.
            line += words.back() + (random() % 7 == 0 ? "\t" : " ");
        }
        // Mostly the last word ends the line, so that its digits are the line's last bytes.
        if (random() % 4 != 0) {
            // Takes off the separator after the last word. In the remaining quarter of the lines
            // it stays, so trailing blanks and tabs are covered as well.
            line.pop_back();
        }
        const std::optional<SweepLine> read = parseSweepLine(line);
        float expected[7];
        bool readable = true;
        for (int i = 0; i < 7; ++i) {
            const std::string& word = words[static_cast<std::size_t>(i)];
            char* stop = nullptr;
            expected[i] = std::strtof(word.c_str(), &stop);
            // When strtof converts nothing it leaves stop at the start of the word. For "-" or "."
            // that is a character other than NUL and the word fails, but for an empty word it is
            // the terminator, hence the separate test for empty.
            readable = readable && !word.empty() && *stop == '\0';
        }
        // A radius of -0 compares equal to zero, so this keeps it readable, in step with the
        // "minus zero radius" case above.
        readable = readable && expected[6] >= 0.0f;
        ASSERT_EQ(read.has_value(), readable) << line;
        // Both sides agree that the line is unreadable, so there are no floats to compare.
        if (!read) {
            continue;
        }
        ++taken;
        // Put in the order of the words on the line, start, end, radius, to match expected index
        // by index.
        const float got[7] = {read->start[0], read->start[1], read->start[2], read->end[0],
                              read->end[1],   read->end[2],   read->radius};
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(sameBits(got[i], expected[i])) << "\"" << words[static_cast<std::size_t>(i)]
                                                       << "\" in " << line;
        }
    }
    // Most words are short and plain; a line with an empty word, a lone "-" or "." is not.
    EXPECT_GT(taken, lineCount / 10);
}

// ---------------------------------------------------------------------------------------
// Numbers

TEST(NumberText, EveryPrintedFloatReadsBackAsTheSameBits) {
    // Includes both zeros, the largest float, the smallest normal and the smallest subnormal.
    // 123456789 has no exact float, so its text has to lead back to the rounded neighbour.
    const float values[] = {0.0f,
                            -0.0f,
                            0.1f,
                            1.0f / 3.0f,
                            -9.8f,
                            10.098f,
                            std::nextafter(1.0f, 2.0f),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            123456789.0f};
    for (float v : values) {
        const std::string text = formatFloat(v);
        const std::optional<float> back = parseFloat(text);
        // The optional is dereferenced on the next line, so an empty one has to end the test here.
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_TRUE(sameBits(*back, v)) << text;
    }
}

// The text of every printed float is std::to_chars's, byte for byte (the shortest digits
// that read back as the float): every 127th bit pattern of the 2^32 (every sign, exponent
// and many significands; 127 is prime, so that the patterns step through every low bit),
// and the floats around each power of ten and of two (where the form and the digit count
// change) and at the ends of the range.
TEST(NumberText, WritesEveryFloatAsToChars) {
    // ASSERT_EQ returns from the lambda only, so after a mismatch the loops below go on with the
    // next value. Without a format argument, to_chars chooses between fixed and scientific form by
    // length, and formatFloat has to make the same choice.
    const auto expectSameText = [](float value) {
        char expected[64];
        const char* end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        const std::string written = formatFloat(value);
        ASSERT_EQ(written, std::string(expected, static_cast<std::size_t>(end - expected)))
            << std::hexfloat << value;
    };
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would never end. The step of 127 gives about 33.8 million patterns, infinities and NaNs
    // among them.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 127) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        float value;
        // Copying the bytes is the defined way to view an integer's pattern as a float; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&value, &pattern, sizeof value);
        expectSameText(value);
    }
    std::vector<float> edges = {std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 0.0f};
    // The powers of ten within a float's range: 1e-45 rounds to the smallest subnormal, and 1e39
    // would already be infinite.
    for (int power = -45; power <= 38; ++power) {
        edges.push_back(std::pow(10.0f, static_cast<float>(power)));
    }
    // From 2^-149, the smallest subnormal, to 2^127, the largest power of two a float holds; the
    // step from subnormal to normal at 2^-126 lies between.
    for (int power = -149; power <= 127; ++power) {
        edges.push_back(std::ldexp(1.0f, power));
    }
    for (const float edge : edges) {
        float below = edge;
        float above = edge;
        // The first pass tests the edge itself, the other 63 its neighbours on both sides. With 6
        // + 84 + 277 = 367 edges and four values a pass, that makes 93,952 texts.
        for (int step = 0; step < 64; ++step) {
            for (const float v : {below, above, -below, -above}) {
                expectSameText(v);
            }
            // Stepping down stops at zero and stepping up at infinity, because nextafter returns
            // its target once it is there. Those edges only repeat a value instead of leaving the
            // range.
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
        }
    }
}

TEST(NumberText, UsesTheShortestForm) {
    // 0.1f is really about 0.1000000015, but "0.1" already reads back as the same float, so no
    // further digits are printed.
    EXPECT_EQ(formatFloat(0.1f), "0.1");
    EXPECT_EQ(formatFloat(10.0f), "10");
    EXPECT_EQ(formatFloat(-0.0f), "-0");
    EXPECT_EQ(formatFloat(-4.8f), "-4.8");
}

TEST(NumberText, RefusesPartialAndPaddedWords) {
    // The word parsers take a whole word or nothing: no blanks around it and nothing left over.
    // Separators are the line reader's business, which does accept blanks between, before and
    // after the words.
    EXPECT_FALSE(parseFloat("").has_value());
    EXPECT_FALSE(parseFloat(" 1").has_value());
    EXPECT_FALSE(parseFloat("1 ").has_value());
    EXPECT_FALSE(parseDouble("0.5s").has_value());
    EXPECT_EQ(*parseDouble("0.2"), 0.2);
}

// ---------------------------------------------------------------------------------------
// Command line

struct Parsed {
    // The parser's result together with what it wrote to each stream, so that a test can check
    // that help and errors go to the right one.
    SimCommandLine result;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<const char*> words) {
    // The parser gets its words as main would, with the program's name first. The vector is taken
    // by value, so the insertion does not touch the caller's list.
    words.insert(words.begin(), "trundleball-sim");
    std::ostringstream out;
    std::ostringstream err;
    Parsed parsed;
    parsed.result = parseSimCommandLine(static_cast<int>(words.size()), words.data(), out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(SimCommandLine, RunHasTheDefaults) {
    const Parsed p = parse({"run"});
    ASSERT_TRUE(p.result.options.has_value()) << p.err;
    // A reference into p, which lives to the end of the test; parse must not be called inside this
    // expression, or the reference would dangle.
    const SimOptions& o = *p.result.options;
    EXPECT_EQ(o.mode, SimOptions::Mode::run);
    EXPECT_EQ(o.meshPath, "testfile.txt");
    EXPECT_FALSE(o.ball.has_value());
    EXPECT_EQ(o.dt, 1.0 / 60.0);
    EXPECT_EQ(o.steps, 600);
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_FALSE(o.bruteForce);
    EXPECT_FALSE(o.stats);
}

TEST(SimCommandLine, RunReadsEveryOption) {
    const Parsed p =
        parse({"run", "--mesh", "m.txt", "--ball", "1", "-2", "3.5", "0", "-1e1", "0", "--dt",
               "0.2", "--steps", "0", "--seed", "42", "--brute-force", "--stats"});
    ASSERT_TRUE(p.result.options.has_value()) << p.err;
    const SimOptions& o = *p.result.options;
    EXPECT_EQ(o.meshPath, "m.txt");
    ASSERT_TRUE(o.ball.has_value());
    EXPECT_EQ((*o.ball)[1], -2.0f);
    EXPECT_EQ((*o.ball)[2], 3.5f);
    EXPECT_EQ((*o.ball)[4], -10.0f);
    EXPECT_EQ(o.dt, 0.2);
    EXPECT_EQ(o.steps, 0);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.bruteForce);
    EXPECT_TRUE(o.stats);
}

TEST(SimCommandLine, SweepTakesMeshBruteForceAndStats) {
    const Parsed p = parse({"sweep", "--mesh", "m.txt", "--brute-force", "--stats"});
    ASSERT_TRUE(p.result.options.has_value()) << p.err;
    EXPECT_EQ(p.result.options->mode, SimOptions::Mode::sweep);
    EXPECT_EQ(p.result.options->meshPath, "m.txt");
    EXPECT_TRUE(p.result.options->bruteForce);
    // Zero stands for "not given". It cannot come from the command line, since "--threads 0" is a
    // usage error; 256 is the largest count accepted and 257 is refused.
    EXPECT_EQ(p.result.options->threads, 0u) << "one per core unless asked";
    const Parsed threads = parse({"sweep", "--threads", "256"});
    ASSERT_TRUE(threads.result.options.has_value()) << threads.err;
    EXPECT_EQ(threads.result.options->threads, 256u);
}

TEST(SimCommandLine, HelpGoesToStandardOutputWithStatusZero) {
    for (const auto& words :
         {std::vector<const char*>{"--help"}, std::vector<const char*>{"run", "--help"},
          std::vector<const char*>{"sweep", "-h"}}) {
        const Parsed p = parse(words);
        // Options are empty after help and after an error alike; only the exit status, 0 here and
        // 2 for a usage error, tells the two apart.
        EXPECT_FALSE(p.result.options.has_value());
        EXPECT_EQ(p.result.exitStatus, 0);
        EXPECT_NE(p.out.find("Usage: trundleball-sim"), std::string::npos);
        EXPECT_TRUE(p.err.empty());
    }
}

struct UsageCase {
    const char* name;
    // The words after the program's name. An empty list stands for a call without any argument.
    std::vector<const char*> words;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) {
    return out << c.name;
}

class SimUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SimUsageError, PrintsTheUsageOnStandardErrorWithStatusTwo) {
    const Parsed p = parse(GetParam().words);
    EXPECT_FALSE(p.result.options.has_value());
    EXPECT_EQ(p.result.exitStatus, 2);
    EXPECT_TRUE(p.out.empty());
    // rfind with position 0 can match only at the very start, so this is a test for the prefix:
    // the message comes first and the usage text follows it.
    EXPECT_EQ(p.err.rfind("trundleball-sim: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find("Usage: trundleball-sim"), std::string::npos);
}

// The limits differ by option: 1e39 is too large for --ball, which holds floats, while --dt is a
// double and fails only at 1e309. A dt of -0 is refused because the step must be above zero,
// whereas a sweep radius of -0 is accepted. The names use underscores because the function at the
// end passes them unchanged to GoogleTest, which allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Words, SimUsageError,
    ::testing::Values(
        UsageCase{"no_mode", {}}, UsageCase{"unknown_mode", {"walk"}},
        UsageCase{"unknown_option", {"run", "--speed", "3"}},
        UsageCase{"missing_value", {"run", "--steps"}},
        UsageCase{"negative_steps", {"run", "--steps", "-1"}},
        UsageCase{"fractional_steps", {"run", "--steps", "2.5"}},
        UsageCase{"text_dt", {"run", "--dt", "fast"}},
        UsageCase{"infinite_dt", {"run", "--dt", "inf"}},
        UsageCase{"hexadecimal_dt", {"run", "--dt", "0x1p-6"}},
        UsageCase{"dt_beyond_double", {"run", "--dt", "1e309"}},
        UsageCase{"zero_dt", {"run", "--dt", "0"}}, UsageCase{"negative_dt", {"run", "--dt", "-1"}},
        UsageCase{"minus_zero_dt", {"run", "--dt", "-0"}},
        UsageCase{"ball_hexadecimal", {"run", "--ball", "1", "2", "0x3", "4", "5", "6"}},
        UsageCase{"ball_beyond_float", {"run", "--ball", "1", "2", "3", "4", "5", "1e39"}},
        UsageCase{"five_ball_numbers", {"run", "--ball", "1", "2", "3", "4", "5"}},
        UsageCase{"ball_not_a_number", {"run", "--ball", "1", "2", "3", "4", "5", "x"}},
        UsageCase{"negative_seed", {"run", "--seed", "-3"}},
        UsageCase{"run_option_in_sweep", {"sweep", "--steps", "3"}},
        UsageCase{"no_threads", {"sweep", "--threads", "0"}},
        UsageCase{"too_many_threads", {"sweep", "--threads", "257"}},
        UsageCase{"fractional_threads", {"sweep", "--threads", "1.5"}},
        UsageCase{"threads_in_run", {"run", "--threads", "2"}},
        UsageCase{"stray_word", {"run", "extra"}}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

}  // namespace

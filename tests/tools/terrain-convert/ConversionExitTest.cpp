// How a conversion ends, for a script that runs terrain-convert: exit status 0 only when it
// ran through, 1 with one line that names the input and says why for each way it can fail
// (the failure is thrown here: a lack of memory in the converter's own process cannot be
// brought about from outside, since the converting child always needs more than it).

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ConversionExit.h"
#include "ConvertError.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

struct EndCase {
    const char* name;
    std::function<void()> conversion;
    int status;
    std::string says;  // the one line on standard error, or empty for none
};

class ConversionEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(ConversionEnds, WithItsStatusAndOneLine) {
    const EndCase& c = GetParam();
    std::ostringstream err;
    EXPECT_EQ(conversionExitStatus("hill.tif", c.conversion, err), c.status);
    EXPECT_EQ(err.str(), c.says.empty() ? "" : c.says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    , ConversionEnds,
    ::testing::Values(
        EndCase{"ran_through", [] {}, 0, ""},
        EndCase{"refused", [] { throw ConvertError("\"hill.tif\": holds no ground"); }, 1,
                "terrain-convert: \"hill.tif\": holds no ground"},
        EndCase{"out_of_memory", [] { throw std::bad_alloc(); }, 1,
                "terrain-convert: \"hill.tif\": not enough memory to convert this terrain"},
        EndCase{"array_beyond_memory", [] { throw std::bad_array_new_length(); }, 1,
                "terrain-convert: \"hill.tif\": not enough memory to convert this terrain"},
        EndCase{"anything_else", [] { throw std::runtime_error("disk on fire"); }, 1,
                "terrain-convert: \"hill.tif\": cannot be converted: disk on fire"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "SweepCheck.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "math/QuotedWord.h"

namespace trundleball {

namespace {

// The shortest decimal form that reads back as the same float, quoted as the simulator
// quotes the words of a line it refuses.
std::string quotedNumber(float value) {
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return quotedWord(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

}  // namespace

std::optional<std::string> sweepFault(const Sweep& sweep) {
    const float numbers[7] = {sweep.start[0], sweep.start[1], sweep.start[2], sweep.end[0],
                              sweep.end[1],   sweep.end[2],   sweep.radius};
    for (const float number : numbers) {
        if (!std::isfinite(number)) {
            return quotedNumber(number) + " is not a finite decimal number";
        }
    }
    if (sweep.radius < 0.0f) {
        return "the radius " + quotedNumber(sweep.radius) + " is negative";
    }
    return std::nullopt;
}

std::string sweepFaultMessage(std::optional<std::size_t> index, const std::string& fault) {
    std::string where = index ? "sweep " + std::to_string(*index) + ": " : std::string();
    return where + fault +
           "; expected seven finite numbers \"sx sy sz ex ey ez r\", r not negative";
}

}  // namespace trundleball

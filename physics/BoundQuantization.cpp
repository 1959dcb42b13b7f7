#include "physics/BoundQuantization.h"

#include <algorithm>
#include <cmath>
#include <limits>

float floatAtMost(double x) {
    if (std::isnan(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (x >= std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::max();
    }
    if (x <= -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x) {
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    }
    return f;
}

float floatAtLeast(double x) {
    return -floatAtMost(-x);
}

void quantizeDirection(const double (&u)[3], std::int16_t (&steps)[3]) {
    for (int a = 0; a < 3; ++a) {
        const double scaled = std::clamp(u[a], -1.0, 1.0) * directionSteps;
        steps[a] = std::isfinite(scaled) ? static_cast<std::int16_t>(std::lround(scaled)) : 0;
    }
}

const std::array<double, 256> BoundCode::values = [] {
    std::array<double, 256> v{};
    for (int c = 1; c < 256; ++c) {
        v[static_cast<std::size_t>(c)] = std::exp2((c - offset) / stepsPerOctave);
    }
    return v;
}();

std::uint8_t BoundCode::of(double x) {
    if (!(x > 0.0)) {
        return 0;
    }
    int code =
        std::clamp(static_cast<int>(std::ceil(std::log2(x) * stepsPerOctave)) + offset, 1, 255);
    // The logarithm's rounding can put the first guess one code off either way (above it
    // for the values of codes 124, 129 and 132 themselves): it is moved to the smallest
    // code whose value is at least x.
    while (code < 255 && value(static_cast<std::uint8_t>(code)) < x) {
        ++code;
    }
    while (code > 1 && value(static_cast<std::uint8_t>(code - 1)) >= x) {
        --code;
    }
    return static_cast<std::uint8_t>(code);
}

#pragma once

#include <cstdint>

// A tick source for FrameClock that the test moves by hand, so that no test waits:
// read() returns `now` (milliseconds) and then advances it by `advancePerReading`.
struct ManualTicks {
    static inline std::int32_t now = 0;
    static inline std::int32_t advancePerReading = 0;

    static std::int32_t read() {
        const std::int32_t reading = now;
        now += advancePerReading;
        return reading;
    }
};

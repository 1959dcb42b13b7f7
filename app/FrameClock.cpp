#include "app/FrameClock.h"

#include <chrono>

namespace {

// Seconds per tick of the millisecond clock.
constexpr double secondsPerTick = 0.001;

// The moment the process started, as near as a program can tell: the first use, which
// the load-time initialiser below makes happen before main.
std::chrono::steady_clock::time_point processStart() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
[[maybe_unused]] const std::chrono::steady_clock::time_point loadTime = processStart();

}  // namespace

std::int32_t FrameClock::processMilliseconds() {
    const auto sinceStart = std::chrono::steady_clock::now() - processStart();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    // A 32-bit reading, wrapping after about 24 days as the C clock's value would.
    return static_cast<std::int32_t>(milliseconds);
}

FrameClock::FrameClock(TickSource ticks) : ticks(ticks) {}

void FrameClock::start() {
    lastTicks = ticks();
}

double FrameClock::elapsed() {
    // The difference of two 32-bit readings, wrapping rather than overflowing.
    const std::int32_t now = ticks();
    const auto difference = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                      static_cast<std::uint32_t>(lastTicks));
    const double seconds = static_cast<double>(difference) * secondsPerTick;

    // Restamp with a second reading: the time between the two counts in neither call.
    lastTicks = ticks();
    return seconds;
}

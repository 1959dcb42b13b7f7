#pragma once

#include <cstdint>

// Measures the time step of the simulation: once per frame, the seconds since it last
// looked. Ticks are milliseconds of wall-clock time since the process started; the
// source can be replaced so that tests need not sleep.
class FrameClock {
  public:
    using TickSource = std::int32_t (*)();

    // Milliseconds of wall-clock time since the process started (a steady clock: the
    // C library's clock() counts processor time on this platform).
    static std::int32_t processMilliseconds();

    explicit FrameClock(TickSource ticks = &processMilliseconds);

    void start();
    // Seconds since the last start() or elapsed(); restamps with a second reading.
    double elapsed();

  private:
    TickSource ticks;
    std::int32_t lastTicks = 0;
};

#pragma once

#include <array>
#include <cstdint>

// The draws that place a dropped ball: the same numbers, from the same seed, as the C
// library's rand() after srand(seed) on this platform (glibc's additive generator of
// degree 31 and separation 3), so that a run seeded as before drops its ball where it did.
// Each engine holds one of its own: drawing from one changes no other, and no state of the
// process is read or written.
class DropGenerator {
  public:
    explicit DropGenerator(unsigned seed = 1) { reseed(seed); }

    // Starts the sequence that srand(seed) starts (0 is taken as 1, as srand does).
    void reseed(unsigned seed);
    // The next draw, from 0 to 2^31 - 1, as rand() gives it.
    int next();

  private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;
    std::array<std::uint32_t, degree> state{};
    // The two taps, as indexes into state: front runs separation places ahead of rear.
    int front = separation;
    int rear = 0;
};

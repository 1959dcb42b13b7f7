#pragma once

#include "trundleball/Export.h"

#include <array>
#include <cstdint>
#include <memory>

#include "trundleball/Terrain.h"

namespace trundleball {

// The ball of radius 0.1 falling on a terrain, stepped as trundleball-sim's run mode steps
// it: free flight under gravity, bounces off the earliest contact, and a ball at rest, stuck,
// flown beyond the floats or fallen off the terrain dropped anew at rest at a random
// whole-numbered point of the drop square. The drops come from the seed given here alone:
// the same seed gives the rows of `trundleball-sim run --seed SEED` with the same start,
// time step and terrain, bit for bit; two balls draw nothing from each other.
// A ball keeps its terrain alive; it is not for two threads at once (each its own ball).
class TRUNDLEBALL_API Ball {
  public:
    // Starts at (10, 10, 2) thrown up at (0, 5, 0), as the simulator's ball does.
    Ball(const Terrain& terrain, std::uint32_t seed);
    ~Ball();
    Ball(const Ball& other);
    Ball& operator=(const Ball& other);
    Ball(Ball&&) noexcept;
    Ball& operator=(Ball&&) noexcept;

    // Moves the ball on by seconds of time. Throws Error when seconds is not finite or is
    // negative.
    void step(double seconds);

    std::array<float, 3> position() const;
    std::array<float, 3> velocity() const;
    float radius() const;
    // Puts the ball somewhere with a velocity. Throws Error when a number is not finite.
    void place(const std::array<float, 3>& position, const std::array<float, 3>& velocity);
    // How many times it has been dropped anew so far.
    std::uint64_t drops() const;

  private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace trundleball

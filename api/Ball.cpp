#include "trundleball/Ball.h"

#include <cmath>
#include <string>

#include "TerrainData.h"
#include "physics/Ball.h"
#include "trundleball/Error.h"

namespace trundleball {

// The ball, the engine that steps it (a copy of the terrain's, seeded with the ball's
// seed) and the terrain it is on, kept alive with it.
struct Ball::State {
    std::shared_ptr<const detail::TerrainData> terrain;
    PhysicsEngine engine;
    ::Ball ball;
};

Ball::Ball(const Terrain& terrain, std::uint32_t seed)
    : state(std::make_unique<State>(State{terrain.data, terrain.data->engine, ::Ball()})) {
    state->engine.seedDrops(seed);
}

Ball::~Ball() = default;
Ball::Ball(const Ball& other) : state(std::make_unique<State>(*other.state)) {}
Ball& Ball::operator=(const Ball& other) {
    // A ball moved from has no state left to assign into.
    if (state) {
        *state = *other.state;
    } else {
        state = std::make_unique<State>(*other.state);
    }
    return *this;
}
Ball::Ball(Ball&&) noexcept = default;
Ball& Ball::operator=(Ball&&) noexcept = default;

void Ball::step(double seconds) {
    // The simulator's --dt takes the same times only.
    if (!std::isfinite(seconds) || !(seconds > 0.0)) {
        throw Error("the time step " + std::to_string(seconds) +
                    " is not a positive finite number of seconds");
    }
    state->engine.step(state->ball, state->terrain->terrain->getPatches(), seconds);
}

std::array<float, 3> Ball::position() const {
    const Vector3 p = state->ball.getPosition();
    return {p.x, p.y, p.z};
}

std::array<float, 3> Ball::velocity() const {
    const Vector3 v = state->ball.getVelocity();
    return {v.x, v.y, v.z};
}

float Ball::radius() const {
    return state->ball.getRadius();
}

void Ball::place(const std::array<float, 3>& position, const std::array<float, 3>& velocity) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(position[i]) || !std::isfinite(velocity[i])) {
            throw Error("the ball's position and velocity must be finite numbers");
        }
    }
    state->ball.position = Vector3(position[0], position[1], position[2]);
    state->ball.velocity = Vector3(velocity[0], velocity[1], velocity[2]);
}

std::uint64_t Ball::drops() const {
    return state->engine.getStats().respawns;
}

}  // namespace trundleball

#include "physics/DropGenerator.h"

namespace {

// The multiplier and modulus of the Lehmer generator that fills the first state, and
// Schrage's split of the modulus (127773 * 16807 + 2836) that keeps the products in 32 bits.
constexpr std::int32_t lehmerMultiplier = 16807;
constexpr std::int32_t lehmerModulus = 2147483647;
constexpr std::int32_t schrageQuotient = 127773;
constexpr std::int32_t schrageRemainder = 2836;
// Draws thrown away after seeding, ten per word of state, as srand does.
constexpr int warmUpDraws = 310;

}  // namespace

void DropGenerator::reseed(unsigned seed) {
    // The first word is the seed's bits as a signed word; the rest follow by the Lehmer
    // step, in signed arithmetic as the C library computes it.
    std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1u : seed);
    state[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < degree; ++i) {
        const std::int32_t hi = word / schrageQuotient;
        const std::int32_t lo = word % schrageQuotient;
        word = lehmerMultiplier * lo - schrageRemainder * hi;
        if (word < 0) {
            word += lehmerModulus;
        }
        state[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
    }
    front = separation;
    rear = 0;
    for (int i = 0; i < warmUpDraws; ++i) {
        next();
    }
}

int DropGenerator::next() {
    // The sum wraps modulo 2^32; the draw is its upper 31 bits.
    std::uint32_t& sum = state[static_cast<std::size_t>(front)];
    sum += state[static_cast<std::size_t>(rear)];
    const int draw = static_cast<int>(sum >> 1);
    if (++front == degree) {
        front = 0;
    }
    if (++rear == degree) {
        rear = 0;
    }
    return draw;
}

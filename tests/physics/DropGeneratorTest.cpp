// The engine's generator of drops against the C library's rand(), which it stands in for.

#include "physics/DropGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Seeds at the ends of the range (0, which srand takes as 1; the largest; the words whose
// sign bit is set) and clock readings of seconds to weeks, with the first 100,000 draws of
// each: the whole state wraps round several thousand times.
TEST(DropGenerator, DrawsWhatRandDrawsAfterSrandOfTheSameSeed) {
    std::mt19937 pick(31);
    std::vector<unsigned> seeds = {0u,       1u,          2u,          7u,         127773u,
                                   16807u,   2147483646u, 2147483647u, 0x80000000u, 0xFFFFFFFEu,
                                   0xFFFFFFFFu, 1000u,    604800000u};
    for (int i = 0; i < 20; ++i) {
        seeds.push_back(static_cast<unsigned>(pick()));
    }
    for (const unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        DropGenerator drops(seed);
        std::srand(seed);
        for (int draw = 0; draw < 100000; ++draw) {
            ASSERT_EQ(drops.next(), std::rand()) << "draw " << draw;
        }
    }
}

TEST(DropGenerator, ReseedingStartsTheSequenceAnew) {
    DropGenerator drops(5);
    const int first = drops.next();
    drops.next();
    drops.reseed(5);
    EXPECT_EQ(drops.next(), first);
}

}  // namespace

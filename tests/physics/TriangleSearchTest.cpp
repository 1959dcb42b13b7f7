// The early stop of the search in the order of the bounds, on its boundaries: the tests not
// run may still change the result while the next bound lies less than 4 tol beyond the
// earliest time found, or while a time found lies within 3 tol below that bound (a later
// face there could be blended into it). No sweep over a terrain reaches these boundaries:
// a triangle's bound lies farther before its own times than 4 tol, so that stopping at the
// first bound beyond the earliest time gives the same results on every terrain tried. The
// margin is what the argument needs, and this table is what guards it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/TriangleSearch.h"

namespace {

constexpr double tol = 1e-5;

struct StopCase {
    const char* name;
    double nextBound;
    float earliestFound;
    std::vector<float> foundTimes;
    bool stops;
};

TEST(TriangleSearch, StopsOnlyWhenTheRestCannotBeBlendedOrEarlier) {
    const float m = 0.5f;
    const double b = static_cast<double>(m) + 4.0 * tol;
    // The earliest time that leaves the bound 0.75 at least 4 tol beyond it.
    const float early = std::nextafter(static_cast<float>(0.75 - 4.0 * tol), 0.0f);
    const StopCase cases[] = {
        {"nothing found, every bound is worth testing", 0.9, 1.0f, {}, false},
        {"the next bound just below 4 tol beyond the earliest", b - 1e-9, m, {m}, false},
        {"the next bound 4 tol beyond the earliest", b, m, {m}, true},
        {"a time found 3 tol below the next bound",
         b,
         m,
         {m, static_cast<float>(b - 3.0 * tol)},
         false},
        {"a time found just below the next bound", b, m, {m, static_cast<float>(b - 1e-7)}, false},
        {"a time found just over 3 tol below the next bound",
         b,
         m,
         {m, static_cast<float>(b - 3.2 * tol)},
         true},
        {"a time found at the next bound or after it",
         b,
         m,
         {m, std::nextafter(static_cast<float>(b), 1.0f)},
         true},
        {"no contact found yet, and no bound below 1 + 4 tol", 1.0 + 4.0 * tol, 1.0f, {}, true},
        // A bound that is itself a float, with a time found equal to it: the time lies at
        // the bound, not below it, and so cannot be blended into a later face.
        {"a time found equal to the next bound", 0.75, early, {early, 0.75f}, true},
        {"a time found one float below the next bound",
         0.75,
         early,
         {early, std::nextafter(0.75f, 0.0f)},
         false},
    };
    for (const StopCase& c : cases) {
        EXPECT_EQ(TriangleSearch::restCannotMatter(c.nextBound, c.earliestFound, c.foundTimes, tol),
                  c.stops)
            << c.name;
    }
}

}  // namespace

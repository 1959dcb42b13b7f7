// A ball that can never meet the terrain again is dropped anew: below its lowest point
// and not rising, or beside its box in x or z and not moving back. The cases are placed by
// hand around squares whose geometry says whether the ball can come back (a face is met
// only from the side its normal points to, so a ball below may rise through it and land on
// top); the runs watch balls roll off an edge and fall through a hole, and the search by
// the index and the plain scan give the same rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "physics/TerrainBounds.h"
#include "support/CaseName.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

constexpr float radius = 0.1f;        // the ball's
constexpr float tolerance = 1e-5f;    // the engine's, world units
constexpr double frame = 1.0 / 60.0;  // seconds per step, as the simulator's default
constexpr int longRun = 20000;        // steps
constexpr float dropHeight = 10.0f;

Ball ballAt(Vector3 position, Vector3 velocity) {
    Ball ball;
    ball.position = position;
    ball.velocity = velocity;
    return ball;
}

// Whether the ball sits where a drop puts it: at rest at height 10 over whole x and z.
bool justDropped(const Ball& ball) {
    return ball.position.y == dropHeight && ball.position.x == std::round(ball.position.x) &&
           ball.position.z == std::round(ball.position.z) &&
           ball.velocity == Vector3(0.0f, 0.0f, 0.0f);
}

// A level square of two triangles facing up at height y, centre (cx, cz), half-width w.
void addSquare(TriangleSet& set, Patch& patch, float cx, float y, float cz, float w) {
    patch.addTriangle(&set.add({cx - w, y, cz - w}, {cx - w, y, cz + w}, {cx + w, y, cz - w}));
    patch.addTriangle(&set.add({cx + w, y, cz + w}, {cx + w, y, cz - w}, {cx - w, y, cz + w}));
}

// ---------------------------------------------------------------------------------------
// Placed by hand beside and below a square

struct Placement {
    std::string name;
    // The ball's offset from the square's centre, in units of the square's half-width w
    // for x and z, and its velocity.
    Vector3 offset;
    Vector3 velocity;
    bool lost;
};

// A square of half-width 4 at height 0, and one the same 1e6 units out at height 3e5,
// where a float step of a coordinate is 0.0625 (far more than the tolerance).
struct Place {
    float cx;
    float y;
    float cz;
};
constexpr Place places[] = {{0.0f, 0.0f, 0.0f}, {1e6f, 3e5f, -1e6f}};
constexpr float halfWidth = 4.0f;

class PlacedBall : public testing::TestWithParam<Placement> {};

TEST_P(PlacedBall, IsDroppedAnewExactlyWhenItCanNeverComeBack) {
    const Placement& c = GetParam();
    for (const Place& place : places) {
        TriangleSet set;
        std::vector<Patch> patches{Patch(0)};
        addSquare(set, patches[0], place.cx, place.y, place.cz, halfWidth);
        PhysicsEngine engine;
        Ball ball = ballAt({place.cx + c.offset.x * halfWidth, place.y + c.offset.y,
                            place.cz + c.offset.z * halfWidth},
                           c.velocity);
        engine.step(ball, patches, frame);
        EXPECT_EQ(engine.getStats().lostRespawns, c.lost ? 1u : 0u) << "at x " << place.cx;
        EXPECT_EQ(justDropped(ball), c.lost) << "at x " << place.cx;
        if (c.lost) {
            continue;
        }
        // One that can come back does: it lands on the square within ten seconds, and is
        // never dropped as lost on the way.
        std::uint64_t steps = 0;
        while (engine.getStats().bounces == 0 && engine.getStats().respawns == 0 && steps < 600) {
            engine.step(ball, patches, frame);
            ++steps;
        }
        EXPECT_GT(engine.getStats().bounces, 0u) << "never landed, at x " << place.cx;
        EXPECT_EQ(engine.getStats().lostRespawns, 0u) << "at x " << place.cx;
    }
}

// Offsets in x and z are in half-widths (1.25 is 1 unit beyond the edge, 2.25 five
// units), in y in world units. "Back" cases are thrown so as to land on the square.
const Placement placements[] = {
    {"5 beside past high x, moving away", {2.25f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true},
    {"5 beside past high x, with no speed along x", {2.25f, 1.0f, 0.3f}, {0.0f, 2.0f, -3.0f}, true},
    {"5 beside past low x, moving away and up", {-2.25f, 1.0f, 0.0f}, {-1.0f, 6.0f, 0.0f}, true},
    {"5 beside past high z, moving away", {0.5f, 2.0f, 2.25f}, {-1.0f, 0.0f, 0.5f}, true},
    {"5 beside past low z, moving away", {-0.5f, 2.0f, -2.25f}, {3.0f, 0.0f, -0.5f}, true},
    {"beside a corner, away in z only", {2.25f, 1.0f, -2.25f}, {-4.0f, 0.0f, -0.1f}, true},
    {"5 beside past high x, moving back", {2.25f, 3.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}, false},
    {"5 beside past low z, moving back", {0.2f, 3.0f, -2.25f}, {0.0f, 0.0f, 10.0f}, false},
    {"1 below at rest", {0.1f, -1.0f, 0.2f}, {0.0f, 0.0f, 0.0f}, true},
    {"1 below falling and sideways", {0.1f, -1.0f, 0.2f}, {7.0f, -3.0f, -7.0f}, true},
    {"below the square's edge", {1.0f, -0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}, true},
    // A face is met only from above: a ball below that rises passes up through the square
    // and falls back onto it.
    {"1 below rising through to land on top", {0.1f, -1.0f, 0.2f}, {0.0f, 8.0f, 0.0f}, false},
    {"above the square", {0.1f, 1.0f, 0.2f}, {0.0f, 0.0f, 0.0f}, false},
    {"over the edge, moving out: it meets the edge", {1.0f, 0.5f, 0.0f}, {0.1f, 0.0f, 0.0f}, false},
};

INSTANTIATE_TEST_SUITE_P(Squares, PlacedBall, testing::ValuesIn(placements), CaseName());

// The margins, at the origin where the tolerance is many float steps: just beyond the
// reach of the contact tests (radius + tolerance) the ball is lost, within it not, on each
// side of a unit square and below it.
TEST(LostBall, MarginIsTheRadiusAndTheTolerance) {
    TriangleSet set;
    std::vector<Patch> patches{Patch(0)};
    addSquare(set, patches[0], 0.0f, 0.0f, 0.0f, 1.0f);
    const TerrainBounds bounds = TerrainBounds::of(patches.data(), patches.size());
    ASSERT_TRUE(bounds.decides());
    const double reach = double(radius) + tolerance;
    for (const double gap : {0.5 * tolerance, 2.0 * tolerance}) {
        const bool lost = gap > tolerance;
        const float out = float(1.0 + reach - tolerance + gap);
        const float under = float(-(reach - tolerance + gap));
        const Vector3 still(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(bounds.leftForEver({out, 0.0f, 0.0f}, still, radius, tolerance), lost) << gap;
        EXPECT_EQ(bounds.leftForEver({-out, 0.0f, 0.0f}, still, radius, tolerance), lost);
        EXPECT_EQ(bounds.leftForEver({0.0f, 0.0f, out}, still, radius, tolerance), lost);
        EXPECT_EQ(bounds.leftForEver({0.0f, 0.0f, -out}, still, radius, tolerance), lost);
        EXPECT_EQ(bounds.leftForEver({0.0f, under, 0.0f}, still, radius, tolerance), lost);
        // The y of the ball never decides beside, nor x and z below.
        EXPECT_FALSE(bounds.leftForEver({0.0f, out, 0.0f}, still, radius, tolerance));
    }
}

// Terrains that give no box to be beyond: none at all, empty patches, a corner that is not
// a number. The ball falls freely as it always did. An empty patch's box (the origin's)
// does not stretch the terrain's box either.
TEST(LostBall, TerrainsWithoutABoxDecideNothing) {
    const Ball far = ballAt({0.0f, -1000.0f, 0.0f}, {3.0f, -5.0f, 0.0f});
    const auto fallsFreely = [&](const std::vector<Patch>& patches, const char* what) {
        PhysicsEngine engine;
        Ball ball = far;
        engine.step(ball, patches, frame);
        EXPECT_EQ(engine.getStats().respawns, 0u) << what;
        EXPECT_FALSE(justDropped(ball)) << what;
        EXPECT_FALSE(TerrainBounds::of(patches.data(), patches.size()).decides()) << what;
    };
    fallsFreely({}, "no patches");
    fallsFreely({Patch(0), Patch(1)}, "empty patches");
    TriangleSet set;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Patch> notANumber{Patch(0)};
    notANumber[0].addTriangle(&set.add({nan, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    fallsFreely(notANumber, "a corner not a number");

    // A square at x from 100 to 110 after an empty patch: a ball at x 50 moving toward -x
    // is beside it; an origin in the box would put the ball inside.
    std::vector<Patch> withEmpty{Patch(0), Patch(1)};
    addSquare(set, withEmpty[1], 105.0f, 0.0f, 0.0f, 5.0f);
    PhysicsEngine engine;
    Ball ball = ballAt({50.0f, 5.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    engine.step(ball, withEmpty, frame);
    EXPECT_EQ(engine.getStats().lostRespawns, 1u);

    // An infinite corner stretches the box for ever that way: below it nothing is lost,
    // beside it in z still.
    std::vector<Patch> deep{Patch(0)};
    deep[0].addTriangle(&set.add({0, -INFINITY, 0}, {0, 0, 1}, {1, 0, 0}));
    const TerrainBounds bounds = TerrainBounds::of(deep.data(), deep.size());
    EXPECT_FALSE(bounds.leftForEver({0.5f, -1e30f, 0.5f}, {0, -1, 0}, radius, tolerance));
    EXPECT_TRUE(bounds.leftForEver({0.5f, -1e30f, 5.0f}, {0, -1, 0}, radius, tolerance));
}

// ---------------------------------------------------------------------------------------
// Long runs: off an edge and through a hole

// Unit cells facing up from -half to half in x and z at height(x, z), two triangles each,
// but none in the cells that hole() names; a patch for each row of cells along x.
template <typename Height, typename Hole>
std::vector<Patch> cells(TriangleSet& set, int half, Height height, Hole hole) {
    std::vector<Patch> patches;
    for (int i = -half; i < half; ++i) {
        patches.emplace_back(i);
        for (int j = -half; j < half; ++j) {
            if (hole(i, j)) {
                continue;
            }
            const auto at = [&](int x, int z) {
                return Vector3(float(x), height(float(x), float(z)), float(z));
            };
            patches.back().addTriangle(&set.add(at(i, j), at(i, j + 1), at(i + 1, j)));
            patches.back().addTriangle(&set.add(at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)));
        }
    }
    set.linkNeighbours();
    return patches;
}

struct LongRun {
    std::uint64_t lost;
    std::uint64_t respawns;
    float lowest;               // the lowest centre of the ball over the run
    std::vector<Vector3> rows;  // position and velocity after each step
};

// Each run seeds the engine's generator of drops.
LongRun runFor(PhysicsEngine& engine, const std::vector<Patch>& patches, Ball ball, unsigned seed) {
    engine.seedDrops(seed);
    LongRun run{0, 0, ball.position.y, {}};
    run.rows.reserve(2 * longRun);
    for (int i = 0; i < longRun; ++i) {
        engine.step(ball, patches, frame);
        run.lowest = std::min(run.lowest, ball.position.y);
        run.rows.push_back(ball.position);
        run.rows.push_back(ball.velocity);
    }
    run.lost = engine.getStats().lostRespawns;
    run.respawns = engine.getStats().respawns;
    return run;
}

// The lowest the centre can be before it is lost: its top that far below the lowest point.
float lowestAllowed(float lowestGround) {
    return lowestGround - radius - 2.0f * tolerance;
}

// A slope falling 0.3 per unit toward -x over the drop square (and a unit beyond): every
// drop bounces down it and off its low edge, where it used to fall for ever.
TEST(LostBall, RollsOffTheEdgeAndIsDroppedAnew) {
    TriangleSet set;
    const auto slope = [](float x, float) { return 0.3f * x; };
    const std::vector<Patch> patches = cells(set, 21, slope, [](int, int) { return false; });
    PhysicsEngine engine;
    auto index = handIndex(engine, patches);
    const LongRun run = runFor(engine, patches, ballAt({0, 10, 0}, {0, 0, 0}), 5);
    EXPECT_GT(run.lost, 10u);
    EXPECT_GE(run.lowest, lowestAllowed(slope(-21.0f, 0.0f)));
}

// Level ground over the drop square with a hole of two by two cells around the drop point
// (3, 5): a ball dropped there falls through, one dropped elsewhere comes to rest.
TEST(LostBall, FallsThroughAHoleAndIsDroppedAnew) {
    TriangleSet set;
    const auto level = [](float, float) { return 0.0f; };
    const auto hole = [](int i, int j) { return i >= 2 && i < 4 && j >= 4 && j < 6; };
    const std::vector<Patch> patches = cells(set, 21, level, hole);
    PhysicsEngine engine;
    auto index = handIndex(engine, patches);
    const LongRun run = runFor(engine, patches, ballAt({3, 10, 5}, {0, 0, 0}), 9);
    EXPECT_GE(run.lost, 1u);
    EXPECT_GT(run.respawns, run.lost) << "the other drops come to rest";
    EXPECT_GE(run.lowest, lowestAllowed(0.0f));
}

// The box the engine takes from the handed index and the one it walks the patches for (with
// brute force) decide alike: the same rows, step by step, on the slope and the hole, over
// empty patches among the rest. The index's search tests fewer triangles, which shows that
// it did the searching.
TEST(LostBall, TheIndexAndThePlainScanDropAlike) {
    TriangleSet set;
    const auto hills = [](float x, float z) { return 0.3f * x + 0.5f * std::sin(0.7f * z); };
    const auto holes = [](int i, int j) { return (i * 7 + j * 3) % 17 == 0 || i == 5; };
    std::vector<Patch> patches = cells(set, 21, hills, holes);
    PhysicsEngine byIndex;
    auto index = handIndex(byIndex, patches);
    PhysicsEngine byScan;
    byScan.searchWith(index);
    byScan.setBruteForce(true);
    const LongRun first = runFor(byIndex, patches, ballAt({0, 10, 0}, {0, 0, 0}), 3);
    const LongRun second = runFor(byScan, patches, ballAt({0, 10, 0}, {0, 0, 0}), 3);
    EXPECT_GT(first.lost, 10u);
    EXPECT_EQ(first.lost, second.lost);
    EXPECT_EQ(first.respawns, second.respawns);
    ASSERT_EQ(first.rows.size(), second.rows.size());
    for (std::size_t i = 0; i < first.rows.size(); ++i) {
        ASSERT_TRUE(first.rows[i] == second.rows[i]) << "step " << i / 2 + 1;
    }
    EXPECT_LT(byIndex.getStats().trianglesTested, byScan.getStats().trianglesTested);
}

}  // namespace

// The physics step: free flight, the bounce off the earliest contact with the rest of
// the time, the rest test and the respawn, the bounce bound, and a ball dropped onto a
// flat square until it comes to rest.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "support/CaseName.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

constexpr float radius = 0.1f;
constexpr float gravity = -9.8f;

// A square of two triangles at height y from -halfWidth to halfWidth on x and z, normal
// +y, its triangles linked as the loader links them.
std::vector<Patch> flatSquare(TriangleSet& set, float y, float halfWidth = 25.0f) {
    const float w = halfWidth;
    Triangle& first = set.add({-w, y, -w}, {-w, y, w}, {w, y, -w});
    Triangle& second = set.add({w, y, w}, {w, y, -w}, {-w, y, w});
    set.linkNeighbours();
    std::vector<Patch> patches{Patch(0)};
    patches[0].addTriangle(&first);
    patches[0].addTriangle(&second);
    return patches;
}

Ball ballAt(Vector3 position, Vector3 velocity) {
    Ball ball;
    ball.position = position;
    ball.velocity = velocity;
    return ball;
}

// The respawn point that the generator seeded with seed gives: z from the first draw,
// x from the second.
Vector3 respawnPointForSeed(unsigned seed) {
    std::srand(seed);
    const int a = std::rand() % 41 - 20;
    const int b = std::rand() % 41 - 20;
    return Vector3(static_cast<float>(b), 10.0f, static_cast<float>(a));
}

// ---------------------------------------------------------------------------------------
// Free flight

TEST(Step, FreeFlightForOneSecond) {
    PhysicsEngine engine;
    Ball ball;
    engine.step(ball, {}, 1.0);
    EXPECT_FLOAT_EQ(ball.position.x, 10.0f);
    EXPECT_FLOAT_EQ(ball.position.y, 10.1f);
    EXPECT_FLOAT_EQ(ball.position.z, 2.0f);
    EXPECT_EQ(ball.velocity, Vector3(0.0f, 5.0f + gravity, 0.0f));
}

TEST(Step, FreeFlightForOneFrame) {
    PhysicsEngine engine;
    Ball ball;
    engine.step(ball, {}, 0.02);
    EXPECT_FLOAT_EQ(ball.position.y, 10.0f + 5.0f * 0.02f - 4.9f * 0.02f * 0.02f);
    EXPECT_FLOAT_EQ(ball.velocity.y, 4.804f);
    EXPECT_EQ(ball.position.x, 10.0f);
    EXPECT_EQ(ball.position.z, 2.0f);
}

TEST(Step, TerrainOutOfReachGivesExactFreeFlight) {
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, -50.0f);
    PhysicsEngine engine;
    Ball free;
    Ball overTerrain;
    engine.step(free, {}, 0.02);
    engine.step(overTerrain, patches, 0.02);
    EXPECT_EQ(overTerrain.position, free.position);
    EXPECT_EQ(overTerrain.velocity, free.velocity);
    EXPECT_EQ(engine.getStats().bounces, 0u);
}

// A step of no time, or of a negative time whose backward throw would end below the face,
// leaves the ball where it is, as it is.
struct StillCase {
    const char* name;
    Vector3 position;
    Vector3 velocity;
    double dt;
};

std::ostream& operator<<(std::ostream& out, const StillCase& c) {
    return out << c.name;
}

class StepStill : public testing::TestWithParam<StillCase> {};

TEST_P(StepStill, LeavesTheBallUnchanged) {
    const StillCase& c = GetParam();
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.0f);
    PhysicsEngine engine;
    Ball ball = ballAt(c.position, c.velocity);
    engine.step(ball, patches, c.dt);
    EXPECT_EQ(ball.position, c.position);
    EXPECT_EQ(ball.velocity, c.velocity);
    EXPECT_EQ(engine.getStats().bounces, 0u);
    EXPECT_EQ(engine.getStats().respawns, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepStill,
    testing::Values(
        StillCase{"no time", {0.0f, 0.1f, 0.0f}, {1.0f, -3.0f, 0.0f}, 0.0},
        StillCase{"negative time with contact", {0.0f, 0.2f, 0.0f}, {0.0f, 10.0f, 0.0f}, -0.1}),
    CaseName());

// ---------------------------------------------------------------------------------------
// Bounces

// pStart (0, 1, 0), velocity (0, -10, 0), dt 0.1: pEnd (0, -0.049, 0) and vMean
// (0, -10.49, 0). The face at 0.3755 is touched half way, at (0, 0.4755, 0); the ball
// leaves with (0, 9.441, 0) and flies on for the remaining 0.05 s.
TEST(Step, BounceHalfWayMirrorsTheMeanVelocityAndGoesOn) {
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.4755f - radius);
    PhysicsEngine engine;
    Ball ball = ballAt({0, 1, 0}, {0, -10, 0});
    engine.step(ball, patches, 0.1);

    const float rest = 0.05f;
    EXPECT_EQ(engine.getStats().bounces, 1u);
    EXPECT_EQ(ball.position.x, 0.0f);
    EXPECT_NEAR(ball.position.y, 0.4755f + 9.441f * rest + 0.5f * gravity * rest * rest, 2e-5f);
    EXPECT_NEAR(ball.velocity.y, 9.441f + gravity * rest, 2e-5f);
}

// The mean velocity (3, -4, 0) off the normal (0, 1, 0) leaves as (2.7, 3.6, 0): the
// restitution scales the tangential part too. vStart is chosen so that the mean over
// dt = 0.01 is (3, -4, 0); the contact is half way.
TEST(Step, RestitutionScalesTheWholeMirroredVelocity) {
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.0f);
    PhysicsEngine engine;
    Ball ball = ballAt({0.0f, 0.12f, 0.0f}, {3.0f, -4.0f + 0.049f, 0.0f});
    engine.step(ball, patches, 0.01);

    EXPECT_EQ(engine.getStats().bounces, 1u);
    EXPECT_NEAR(ball.velocity.x, 2.7f, 1e-5f);
    EXPECT_NEAR(ball.velocity.y, 3.6f + gravity * 0.005f, 1e-4f);
}

// A ball exactly at contact height moving down touches at t = 0: it stays, bounces, and
// the whole time is spent again after the bounce.
TEST(Step, ContactAtTimeZeroKeepsThePlaceAndTheWholeTime) {
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.0f);
    PhysicsEngine engine;
    Ball ball = ballAt({0.0f, radius, 0.0f}, {0.0f, -3.0f, 0.0f});
    const float dt = 0.01f;
    engine.step(ball, patches, dt);

    const float leaving = -0.9f * (-3.0f + 0.5f * gravity * dt);
    EXPECT_EQ(engine.getStats().bounces, 1u);
    EXPECT_NEAR(ball.velocity.y, leaving + gravity * dt, 1e-5f);
    EXPECT_NEAR(ball.position.y, radius + leaving * dt + 0.5f * gravity * dt * dt, 1e-6f);
}

// Two patches touched at exactly the same time (the same vertex in both) with different
// smoothed normals: the first patch in the list gives the normal, by the plain scan and by
// the index, which leaves out the triangles far away that each patch holds too.
TEST(Step, FirstPatchWinsATie) {
    TriangleSet set;
    // The ball falls onto the corner (0, 0, 0) from outside the triangle: only that vertex
    // is touched. A copy with a tilted neighbour there has another vertex normal.
    Triangle& corner = set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    Triangle& tilted = set.add({0, 0, 0}, {0, -1, -1}, {-1, -1, 0});
    Triangle cornerWithNeighbour = corner;
    cornerWithNeighbour.addNeighbour(&tilted);

    Patch plain(0);
    plain.addTriangle(&corner);
    Patch smoothed(1);
    smoothed.addTriangle(&cornerWithNeighbour);
    for (const float z : {20.0f, 22.0f, 24.0f}) {
        plain.addTriangle(&set.add({20, 0, z}, {20, 0, z + 1}, {21, 0, z}));
        smoothed.addTriangle(&set.add({-20, 0, z}, {-20, 0, z + 1}, {-19, 0, z}));
    }

    const Vector3 start(-0.05f, 0.5f, -0.05f);
    const Vector3 velocity(0.0f, -10.0f, 0.0f);
    for (const bool byIndex : {false, true}) {
        for (const bool plainFirst : {true, false}) {
            SCOPED_TRACE(std::string(byIndex ? "by the index" : "by the plain scan") +
                         (plainFirst ? ", plain first" : ", smoothed first"));
            const std::vector<Patch> patches = plainFirst ? std::vector<Patch>{plain, smoothed}
                                                          : std::vector<Patch>{smoothed, plain};
            PhysicsEngine engine;
            const auto index = byIndex ? handIndex(engine, patches) : nullptr;
            Ball ball = ballAt(start, velocity);
            engine.step(ball, patches, 0.05);
            ASSERT_EQ(engine.getStats().bounces, 1u);
            // The step searches twice, up to the bounce and on from it: each time the index
            // tests the two corners alone, the scan all eight triangles.
            EXPECT_EQ(engine.getStats().trianglesTested, byIndex ? 4u : 16u);
            if (plainFirst) {
                EXPECT_EQ(ball.velocity.x, 0.0f);
            } else {
                EXPECT_LT(ball.velocity.x, -0.5f);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Rest and respawn

// A ball at or below the rest speed that touches the terrain is dropped anew (at the point
// that the seeded generator gives); one in flight at that speed flies on; one a float above
// it bounces.
enum class AtRest { droppedAnew, fliesOn, bounces };

struct RestCase {
    const char* name;
    Vector3 position;
    Vector3 velocity;
    AtRest outcome;
};

std::ostream& operator<<(std::ostream& out, const RestCase& c) {
    return out << c.name;
}

class StepRest : public testing::TestWithParam<RestCase> {};

TEST_P(StepRest, DropsAnewOnlyABallAtRestOnTheTerrain) {
    const RestCase& c = GetParam();
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.0f);
    const unsigned seed = 2026;
    PhysicsEngine engine;
    engine.seedDrops(seed);
    Ball ball = ballAt(c.position, c.velocity);
    Ball free = ball;
    if (c.outcome == AtRest::bounces) {
        ASSERT_GT(ball.velocity.length(), engine.getRestSpeed());
    } else {
        ASSERT_EQ(ball.velocity.length(), engine.getRestSpeed());
    }
    engine.step(ball, patches, 0.01);
    switch (c.outcome) {
        case AtRest::droppedAnew:
            EXPECT_EQ(ball.position, respawnPointForSeed(seed));
            EXPECT_EQ(ball.velocity, Vector3(0, 0, 0));
            EXPECT_EQ(engine.getStats().respawns, 1u);
            EXPECT_EQ(engine.getStats().bounces, 0u);
            break;
        case AtRest::fliesOn:
            PhysicsEngine().step(free, {}, 0.01);
            EXPECT_EQ(ball.position, free.position);
            EXPECT_EQ(ball.velocity, free.velocity);
            EXPECT_EQ(engine.getStats().respawns, 0u);
            break;
        case AtRest::bounces:
            EXPECT_EQ(engine.getStats().respawns, 0u);
            EXPECT_EQ(engine.getStats().bounces, 1u);
            EXPECT_GT(ball.velocity.y, 0.0f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepRest,
                         testing::Values(RestCase{"at the rest speed touching",
                                                  {0.3f, 0.103f, -0.2f},
                                                  {0.0f, -0.5f, 0.0f},
                                                  AtRest::droppedAnew},
                                         RestCase{"at the rest speed in flight",
                                                  {0.0f, 5.0f, 0.0f},
                                                  {0.0f, -0.5f, 0.0f},
                                                  AtRest::fliesOn},
                                         RestCase{"just above the rest speed touching",
                                                  {0.0f, 0.103f, 0.0f},
                                                  {0.0f, -std::nextafter(0.5f, 1.0f), 0.0f},
                                                  AtRest::bounces}),
                         CaseName());

// On a 60-degree slope at 0.2 s per step, the contacts at t = 0 keep the whole time and
// drive the speed to a fixed point above the rest speed: the bound ends the chain and the
// ball is dropped anew like a resting one.
TEST(Step, BounceBoundDropsAStuckBallAnew) {
    TriangleSet set;
    const float slope = std::tan(60.0f * 3.14159265f / 180.0f);
    const auto height = [&](float x) { return -slope * x; };
    Triangle& first =
        set.add({-30, height(-30), -30}, {-30, height(-30), 30}, {30, height(30), -30});
    Triangle& second = set.add({30, height(30), 30}, {30, height(30), -30}, {-30, height(-30), 30});
    set.linkNeighbours();
    std::vector<Patch> patches{Patch(0)};
    patches[0].addTriangle(&first);
    patches[0].addTriangle(&second);

    const unsigned seed = 77;
    const Vector3 expected = respawnPointForSeed(seed);
    PhysicsEngine engine;
    engine.seedDrops(seed);
    const float sine = std::sqrt(3.0f) / 2.0f;
    const float cosine = 0.5f;
    // Touching the slope, moving down it at 2 units per second.
    Ball ball = ballAt({radius * sine, radius * cosine, 0.0f}, {2.0f * cosine, -2.0f * sine, 0.0f});
    engine.step(ball, patches, 0.2);

    EXPECT_EQ(engine.getStats().bounceBoundHits, 1u);
    EXPECT_EQ(engine.getStats().respawns, 1u);
    EXPECT_EQ(engine.getStats().bounces, 1000u);
    EXPECT_EQ(engine.getStats().longestBounceChain, 1000u);
    EXPECT_EQ(ball.position, expected);
    EXPECT_EQ(ball.velocity, Vector3(0, 0, 0));
}

// Values that a user may type (the menu and the simulator take any finite float) can make
// the free flight overflow; the ball is dropped anew instead of turning infinite.
TEST(Step, FreeFlightBeyondTheRangeOfFloatsDropsTheBallAnew) {
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 velocity;
        double dt;
    };
    const Case cases[] = {
        {"position and velocity near the largest float", {3.4e38f, 10, 0}, {3.4e38f, 0, 0}, 1.0},
        {"velocity times a long time", {0, 10, 0}, {0, 0, 3e38f}, 10.0},
        {"gravity over a time whose square overflows", {0, 10, 0}, {0, 0, 0}, 1e20},
        {"mean velocity overflows", {0, 10, 0}, {3.4e38f, 0, 0}, 1e-30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned seed = 5;
        const Vector3 expected = respawnPointForSeed(seed);
        PhysicsEngine engine;
        engine.seedDrops(seed);
        Ball ball = ballAt(c.position, c.velocity);
        engine.step(ball, {}, c.dt);
        EXPECT_EQ(ball.position, expected);
        EXPECT_EQ(ball.velocity, Vector3(0, 0, 0));
        EXPECT_EQ(engine.getStats().nonFiniteRespawns, 1u);
        EXPECT_EQ(engine.getStats().respawns, 1u);
    }
}

// ---------------------------------------------------------------------------------------
// A ball dropped onto a flat square

// From 10 units up at 1/60 s per step: each bounce peaks lower than the one before, the
// ball is dropped anew once it is nearly at rest, and its centre never comes closer to
// the plane than the radius (less 1e-4) nor turns into not-a-number. The square is large
// enough that every respawn point lies over it.
TEST(Step, DroppedBallBouncesLowerEachTimeUntilItIsDroppedAnew) {
    TriangleSet set;
    const std::vector<Patch> patches = flatSquare(set, 0.0f, 25.0f);
    PhysicsEngine engine;
    engine.seedDrops(1);
    Ball ball = ballAt({3.0f, 10.0f, -4.0f}, {0.0f, 0.0f, 0.0f});

    std::vector<float> peaks;
    float previousY = ball.position.y;
    bool rising = false;
    int respawnStep = -1;
    const double dt = 1.0 / 60.0;
    for (int stepIndex = 0; stepIndex < 60 * 120 && respawnStep < 0; ++stepIndex) {
        engine.step(ball, patches, dt);
        const Vector3 p = ball.position;
        ASSERT_TRUE(p.isFinite() && ball.velocity.isFinite()) << "step " << stepIndex;
        ASSERT_GE(p.y, radius - 1e-4f) << "step " << stepIndex << ": " << p;
        if (engine.getStats().respawns > 0) {
            respawnStep = stepIndex;
            break;
        }
        // The ball keeps its x and z: it falls and bounces straight up and down.
        ASSERT_EQ(p.x, 3.0f);
        ASSERT_EQ(p.z, -4.0f);
        if (rising && p.y < previousY) {
            peaks.push_back(previousY);
        }
        rising = p.y > previousY;
        previousY = p.y;
    }

    ASSERT_GE(respawnStep, 0) << "the ball never came to rest";
    ASSERT_GE(peaks.size(), 5u);
    for (std::size_t i = 1; i < peaks.size(); ++i) {
        EXPECT_LT(peaks[i], peaks[i - 1]) << "bounce " << i;
    }
    EXPECT_EQ(ball.position.y, 10.0f);
    EXPECT_EQ(ball.velocity, Vector3(0, 0, 0));
    EXPECT_EQ(engine.getStats().bounceBoundHits, 0u);

    // Dropped anew over the square, it falls onto it and comes to rest again.
    const std::uint64_t respawnsBefore = engine.getStats().respawns;
    for (int stepIndex = 0; stepIndex < 60 * 120; ++stepIndex) {
        engine.step(ball, patches, dt);
        ASSERT_TRUE(ball.position.isFinite() && ball.velocity.isFinite());
        ASSERT_GE(ball.position.y, radius - 1e-4f) << ball.position;
        if (engine.getStats().respawns > respawnsBefore) {
            break;
        }
    }
    EXPECT_GT(engine.getStats().respawns, respawnsBefore);
}

// ---------------------------------------------------------------------------------------
// Steep terrain at long time steps

// The point of triangle (a, b, c) nearest to p, in double precision (the regions of the
// vertices, the edges and the face, in turn).
struct Point {
    double x, y, z;
    Point operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point operator+(const Point& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Point operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Point& o) const { return x * o.x + y * o.y + z * o.z; }
};

Point pointOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Point nearestOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
    const Point ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const Point bp = p - b;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return a + ab * (d1 / (d1 - d3));
    }
    const Point cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return a + ac * (d2 / (d2 - d6));
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const double scale = 1.0 / (va + vb + vc);
    return a + ab * (vb * scale) + ac * (vc * scale);
}

enum class Relief { valley, pyramids };

struct SteepCase {
    const char* name;
    Relief relief;
    double dt;
};

std::ostream& operator<<(std::ostream& out, const SteepCase& c) {
    return out << c.name;
}

class SteepTerrain : public ::testing::TestWithParam<SteepCase> {};

// A 16 x 16 grid of 3-unit cells from -24 to 24, two triangles a cell: a valley along z
// with 30-degree sides (capped at 8), or pyramids 6 high with 45-degree faces. Dropped
// from 10 above the surface, the ball bounces, rolls and is dropped anew (or leaves the
// terrain over its border), but its centre never comes closer to the surface than the
// radius (less 1e-4) and never gets below it. Without the touching face and the
// start-inside roots, the ball sinks into a side of the valley within 27 steps.
TEST_P(SteepTerrain, BallNeverSinksInNorFallsThrough) {
    const SteepCase& c = GetParam();
    const auto height = [&](float x, float z) {
        if (c.relief == Relief::valley) {
            return std::fmin(std::tan(30.0f * 3.14159265f / 180.0f) * std::fabs(x), 8.0f);
        }
        const auto tent = [](float u) { return std::fabs(std::fmod(std::fabs(u), 6.0f) - 3.0f); };
        return tent(x) + tent(z);
    };
    TriangleSet set;
    std::vector<Patch> patches{Patch(0)};
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            const float x0 = -24.0f + 3.0f * static_cast<float>(i), x1 = x0 + 3.0f;
            const float z0 = -24.0f + 3.0f * static_cast<float>(j), z1 = z0 + 3.0f;
            const Vector3 a(x0, height(x0, z0), z0), b(x0, height(x0, z1), z1);
            const Vector3 d(x1, height(x1, z0), z0), e(x1, height(x1, z1), z1);
            patches[0].addTriangle(&set.add(a, b, d));
            patches[0].addTriangle(&set.add(e, d, b));
        }
    }
    set.linkNeighbours();

    // Distance from the surface less the radius; triangles whose box lies more than a
    // unit away from p cannot be the nearest that matters and are skipped.
    const auto clearance = [&](const Vector3& p) {
        double nearest = 1.0;
        for (std::size_t k = 0; k < set.size(); ++k) {
            const Triangle& t = set[k];
            const Vector3& a = *t.getVertex(0);
            const Vector3& b = *t.getVertex(1);
            const Vector3& d = *t.getVertex(2);
            if (p.x < std::fmin(a.x, std::fmin(b.x, d.x)) - 1.0f ||
                p.x > std::fmax(a.x, std::fmax(b.x, d.x)) + 1.0f ||
                p.z < std::fmin(a.z, std::fmin(b.z, d.z)) - 1.0f ||
                p.z > std::fmax(a.z, std::fmax(b.z, d.z)) + 1.0f) {
                continue;
            }
            const Point q = nearestOnTriangle(pointOf(p), pointOf(a), pointOf(b), pointOf(d));
            nearest = std::fmin(nearest, std::sqrt((pointOf(p) - q).dot(pointOf(p) - q)));
        }
        return nearest - radius;
    };

    const int steps = static_cast<int>(8.0 / c.dt);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // Dropped from 10 above the surface at a point the generator draws.
        PhysicsEngine engine;
        engine.seedDrops(seed);
        std::srand(seed);
        const float x = static_cast<float>(std::rand() % 20 - 10) + 0.3f;
        const float z = static_cast<float>(std::rand() % 20 - 10) + 0.7f;
        const Vector3 start(x, height(x, z) + 10.0f, z);
        Ball ball = ballAt(start, {0, 0, 0});
        for (int stepIndex = 0; stepIndex < steps; ++stepIndex) {
            engine.step(ball, patches, c.dt);
            const Vector3 p = ball.position;
            ASSERT_TRUE(p.isFinite() && ball.velocity.isFinite()) << start << " step " << stepIndex;
            const bool overTerrain = std::fabs(p.x) < 24.0f && std::fabs(p.z) < 24.0f;
            if (overTerrain) {
                ASSERT_GE(p.y, height(p.x, p.z)) << start << " step " << stepIndex << ": " << p;
            }
            ASSERT_GE(clearance(p), -1e-4) << start << " step " << stepIndex << ": " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteepTerrain,
                         ::testing::Values(SteepCase{"ValleyAtTenHertz", Relief::valley, 0.1},
                                           SteepCase{"PyramidsAtThirtyHertz", Relief::pyramids,
                                                     1.0 / 30.0},
                                           SteepCase{"PyramidsAtTenHertz", Relief::pyramids, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

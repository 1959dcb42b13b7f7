// Sweeps answered as a batch (earliestContacts) get the same bits as each one asked for
// alone and as the plain scan gives them, although a large terrain's batch is searched in
// an order of its own, by where the sweeps pass; a small terrain's, and one with brute
// force on, keep the order given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"
#include "support/AimedSweep.h"
#include "support/ContactBits.h"
#include "support/GridTerrains.h"
#include "support/HandedIndex.h"

namespace {

// Rolling ground of 2 x 135 x 135 triangles 0.334 wide: more than a processor's cache
// keeps of the search's data, so that its batches are reordered.
const GridTerrain& largeTerrain() {
    static const GridTerrain* terrain = [] {
        auto* made = new GridTerrain;
        made->name = "large rolling ground";
        addHeightField(*made, 135, 0.334f, -22.5f, -22.5f, [](int i, int j) {
            return 0.6f * std::sin(0.31f * static_cast<float>(i)) *
                   std::cos(0.23f * static_cast<float>(j));
        });
        return made;
    }();
    return *terrain;
}

// Sweeps aimed at random triangles, long drops through the ground, and some that the
// search must survive: of no length, from a point not a number or infinitely far, of huge
// coordinates, of a tiny or a negative radius, and beside the terrain.
std::vector<Sweep> mixedSweeps(const Patch& patch, int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-23.0f, 23.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Sweep> sweeps;
    for (int q = 0; q < count; ++q) {
        const Triangle& aimed = *patch.getTriangle(
            static_cast<int>(random() % static_cast<unsigned>(patch.triangleCount())));
        Sweep s = aimedSweep(aimed, random);
        switch (q % 10) {
            case 0: {
                const Vector3 top(across(random), 2.0f, across(random));
                s = {top, top + Vector3(0.4f, -3.0f, -0.3f), 0.1f};
                break;
            }
            case 1:
                s.end = s.start;
                break;
            case 2:
                s.radius = q % 20 == 2 ? 1e-4f : -0.1f;
                break;
            case 3:
                if (q % 200 == 3) {
                    s.start.x = nan;
                } else if (q % 200 == 13) {
                    s.end.z = inf;
                } else if (q % 200 == 23) {
                    s.start = Vector3(1e30f, 1e30f, -1e30f);
                } else {
                    s.start = Vector3(50.0f, 0.0f, across(random));
                    s.end = s.start + Vector3(-1.0f, 0.0f, 0.0f);
                }
                break;
            default:
                break;
        }
        sweeps.push_back(s);
    }
    return sweeps;
}

// Every answer of the batch is the one that a second engine gives for its sweep alone,
// with as many triangles tested.
void expectAnswersAsAlone(const std::vector<Sweep>& sweeps, const std::vector<Patch>& patches,
                          bool bruteForce) {
    PhysicsEngine batch;
    PhysicsEngine alone;
    const auto index = handIndex(batch, patches);
    alone.searchWith(index);
    batch.setBruteForce(bruteForce);
    alone.setBruteForce(bruteForce);
    std::vector<SweepAnswer> answers;
    batch.earliestContacts(sweeps, patches, answers);
    ASSERT_EQ(answers.size(), sweeps.size());
    int contacts = 0;
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        const Sweep& s = sweeps[i];
        const std::uint64_t testedBefore = alone.getStats().trianglesTested;
        Vector3 normal;
        const float t = alone.earliestContact(s.start, s.end, s.radius, patches, normal);
        ASSERT_TRUE(sameBits(answers[i].t, answers[i].normal, t, normal))
            << "sweep " << i << ": " << s.start << " -> " << s.end << " radius " << s.radius << ": "
            << answers[i].t << " (" << answers[i].normal << ") in the batch against " << t << " ("
            << normal << ") alone";
        EXPECT_EQ(answers[i].trianglesTested, alone.getStats().trianglesTested - testedBefore)
            << "sweep " << i;
        contacts += t < 1.0f ? 1 : 0;
    }
    EXPECT_GT(contacts, static_cast<int>(sweeps.size()) / 8);
    EXPECT_EQ(batch.getStats().trianglesTested, alone.getStats().trianglesTested);
}

// The sum of the distances across x and z between the midpoints of sweeps one after
// another in the order (finite ones only).
double pathLength(const std::vector<Sweep>& sweeps, const std::vector<std::size_t>& order) {
    double length = 0.0;
    const Sweep* last = nullptr;
    for (const std::size_t i : order) {
        const Sweep& s = sweeps[i];
        if (!s.start.isFinite() || !s.end.isFinite() || std::fabs(s.start.x) > 1e6f) {
            continue;
        }
        if (last != nullptr) {
            const double dx = 0.5 * ((s.start.x + s.end.x) - (last->start.x + last->end.x));
            const double dz = 0.5 * ((s.start.z + s.end.z) - (last->start.z + last->end.z));
            length += std::sqrt(dx * dx + dz * dz);
        }
        last = &s;
    }
    return length;
}

std::vector<std::size_t> givenOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

TEST(SweepBatch, OnALargeTerrainAnswersAsAloneInAnOrderByPlace) {
    const std::vector<Patch> patches{largeTerrain().patch};
    const std::vector<Sweep> sweeps = mixedSweeps(patches.front(), 3000, 20261221);

    // The batch takes another path: every sweep once, in another order, which passes from
    // one sweep to the next over a fraction of the way of the order given.
    PhysicsEngine engine;
    const auto index = handIndex(engine, patches);
    std::vector<std::size_t> order = engine.sweepOrder(sweeps, patches);
    const std::vector<std::size_t> given = givenOrder(sweeps.size());
    EXPECT_NE(order, given);
    EXPECT_LT(pathLength(sweeps, order), 0.1 * pathLength(sweeps, given));
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, given);

    expectAnswersAsAlone(sweeps, patches, false);
}

// Sweeps that a search by place must survive as the plain scan does: straight down the
// lines of the grid's corners (on its edges along z, through its vertices), grazing along
// the ground, from one end of the floats to the other, of the tiniest and of a huge radius.
std::vector<Sweep> hostileSweeps() {
    constexpr float x0 = -22.5f;
    constexpr float width = 0.334f;
    std::vector<Sweep> sweeps;
    for (int k = 0; k <= 135; k += 9) {
        const float x = x0 + width * static_cast<float>(k);
        const float z = x0 + width * static_cast<float>((k * 7) % 136);
        sweeps.push_back({{x, 2.0f, z + 0.1f}, {x, -2.0f, z + 0.1f}, 0.1f});
        sweeps.push_back({{x, 2.0f, z}, {x, -2.0f, z}, 0.05f});
        sweeps.push_back({{x - 3.0f, 0.7f, z}, {x + 3.0f, 0.7f, z}, 0.1f});
        sweeps.push_back({{x, 3e38f, z}, {x, -3e38f, z}, 0.1f});
        sweeps.push_back({{x, 1.0f, z}, {x, -1.0f, z}, 1e-30f});
        sweeps.push_back({{x, 30.0f, z}, {x + 1.0f, 20.0f, z}, 25.0f});
    }
    return sweeps;
}

// The batch, searched in its order by place, gives each sweep the plain scan's bits, on
// the large terrain in one patch and in patches of 350 as the loader makes them.
TEST(SweepBatch, OnALargeTerrainGivesThePlainScansBits) {
    const Patch& whole = largeTerrain().patch;
    const std::vector<Patch> inPatchesOf350 = [&whole] {
        std::vector<Patch> patches;
        for (int i = 0; i < whole.triangleCount(); ++i) {
            if (i % 350 == 0) {
                patches.emplace_back(i / 350);
            }
            patches.back().addTriangle(whole.getTriangle(i));
        }
        return patches;
    }();
    std::vector<Sweep> sweeps = mixedSweeps(whole, 1000, 20270104);
    const std::vector<Sweep> hostile = hostileSweeps();
    sweeps.insert(sweeps.end(), hostile.begin(), hostile.end());

    const std::vector<Patch> inOnePatch{whole};

    for (const std::vector<Patch>* patches : {&inOnePatch, &inPatchesOf350}) {
        SCOPED_TRACE(std::to_string(patches->size()) + " patches");
        PhysicsEngine batch;
        const auto index = handIndex(batch, *patches);
        ASSERT_TRUE(batch.ordersSweeps(*patches));
        const std::vector<std::size_t> order = batch.sweepOrder(sweeps, *patches);
        ASSERT_FALSE(std::is_sorted(order.begin(), order.end()));
        std::vector<SweepAnswer> answers;
        batch.earliestContacts(sweeps, *patches, answers);
        ASSERT_EQ(answers.size(), sweeps.size());

        PhysicsEngine plain;
        plain.setBruteForce(true);
        int contacts = 0;
        for (std::size_t i = 0; i < sweeps.size(); ++i) {
            const Sweep& s = sweeps[i];
            Vector3 normal;
            const float t = plain.earliestContact(s.start, s.end, s.radius, *patches, normal);
            ASSERT_TRUE(sameBits(answers[i].t, answers[i].normal, t, normal))
                << "sweep " << i << ": " << s.start << " -> " << s.end << " radius " << s.radius
                << ": " << answers[i].t << " (" << answers[i].normal << ") in the batch against "
                << t << " (" << normal << ") by the plain scan";
            contacts += t < 1.0f ? 1 : 0;
        }
        // The batch took the index's path: far fewer tests (the sweeps across the range of
        // floats and of the huge radius test every triangle either way), some left out by
        // their bounds.
        EXPECT_GT(contacts, static_cast<int>(sweeps.size()) / 8);
        EXPECT_LT(batch.getStats().trianglesTested, plain.getStats().trianglesTested / 10);
        EXPECT_GT(batch.getStats().trianglesSkippedByBound, 0u);
    }
}

TEST(SweepBatch, KeepsTheOrderGivenOnASmallTerrainAndWithBruteForce) {
    const GridTerrain& small = *terrains().front();
    const std::vector<Patch> smallPatches{small.patch};
    const std::vector<Sweep> onSmall = mixedSweeps(small.patch, 400, 7);
    PhysicsEngine engine;
    const auto smallIndex = handIndex(engine, smallPatches);
    EXPECT_EQ(engine.sweepOrder(onSmall, smallPatches), givenOrder(onSmall.size()));
    expectAnswersAsAlone(onSmall, smallPatches, false);

    const std::vector<Patch> largePatches{largeTerrain().patch};
    const std::vector<Sweep> onLarge = mixedSweeps(largePatches.front(), 60, 8);
    PhysicsEngine plain;
    const auto largeIndex = handIndex(plain, largePatches);
    plain.setBruteForce(true);
    EXPECT_EQ(plain.sweepOrder(onLarge, largePatches), givenOrder(onLarge.size()));
    expectAnswersAsAlone(onLarge, largePatches, true);
}

TEST(SweepBatch, AnEmptyBatchHasNoAnswers) {
    const std::vector<Patch> patches{largeTerrain().patch};
    PhysicsEngine engine;
    const auto index = handIndex(engine, patches);
    std::vector<SweepAnswer> answers(3);
    engine.earliestContacts({}, patches, answers);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(engine.sweepOrder({}, patches).empty());
}

}  // namespace

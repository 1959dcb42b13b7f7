// The collision search with one collision grid over every patch, and the bounds and reaches
// that let it leave tests out, gives the same bits as the plain scan of every triangle of every
// patch (brute force): the time and the normal, on terrains of several kinds, level ground with
// many faces touched at one moment, and lists of many patches; and it does take another
// path (it runs fewer tests, and leaves out triangles by their bounds).

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/AimedSweep.h"
#include "support/CaseName.h"
#include "support/ContactBits.h"
#include "support/GridTerrains.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

// A terrain as a list of patches of a given size, in the order of its triangles.
struct PatchList {
    std::string name;
    TriangleSet triangles;
    std::vector<Patch> patches;
};

template <typename Height>
std::unique_ptr<PatchList> heightFieldPatches(const std::string& name, int n, float width,
                                              int perPatch, Height height) {
    auto list = std::make_unique<PatchList>();
    list->name = name;
    GridTerrain field;
    addHeightField(field, n, width, -0.5f * width * n, -0.5f * width * n, height);
    for (int i = 0; i < field.patch.triangleCount(); ++i) {
        const Triangle& t = *field.patch.getTriangle(i);
        if (i % perPatch == 0) {
            list->patches.emplace_back(i);
        }
        list->patches.back().addTriangle(
            &list->triangles.add(*t.getVertex(0), *t.getVertex(1), *t.getVertex(2)));
    }
    list->triangles.linkNeighbours();
    return list;
}

std::vector<std::unique_ptr<PatchList>> patchLists() {
    std::vector<std::unique_ptr<PatchList>> lists;
    lists.push_back(
        heightFieldPatches("level ground", 10, 0.5f, 30, [](int, int) { return 0.0f; }));
    lists.push_back(heightFieldPatches("hills in strips", 14, 0.4f, 28, [](int i, int j) {
        return 0.4f * std::sin(0.9f * static_cast<float>(i)) *
               std::cos(0.6f * static_cast<float>(j));
    }));
    lists.push_back(heightFieldPatches("steps", 12, 0.5f, 50, [](int i, int j) {
        return 0.25f * static_cast<float>((i / 3 + j / 4) % 3);
    }));
    for (const auto& terrain : terrains()) {
        auto list = std::make_unique<PatchList>();
        list->name = terrain->name;
        list->patches.push_back(terrain->patch);
        lists.push_back(std::move(list));
    }
    return lists;
}

// Aimed sweeps, and long ones from above the aimed triangle down through it.
Sweep sweepFor(const Triangle& triangle, std::mt19937& random, int q) {
    Sweep s = aimedSweep(triangle, random);
    if (q % 3 == 0) {
        std::uniform_real_distribution<float> sideways(-1.0f, 1.0f);
        s.start = s.start + Vector3(0.0f, 0.5f, 0.0f);
        s.end = s.start + Vector3(sideways(random), -2.0f, sideways(random));
        s.radius = 0.1f;
    }
    return s;
}

TEST(SweepSearch, GivesThePlainScansBitsOnEveryTerrain) {
    std::mt19937 random(20261223);
    constexpr int sweepsPerList = 1500;
    for (const auto& list : patchLists()) {
        PhysicsEngine fast;
        const auto index = handIndex(fast, list->patches);
        PhysicsEngine plain;
        plain.setBruteForce(true);
        int contacts = 0;
        for (int q = 0; q < sweepsPerList; ++q) {
            const Patch& aimedPatch = list->patches[random() % list->patches.size()];
            const Triangle& aimed = *aimedPatch.getTriangle(
                static_cast<int>(random() % static_cast<unsigned>(aimedPatch.triangleCount())));
            const Sweep s = sweepFor(aimed, random, q);
            Vector3 nFast;
            Vector3 nPlain;
            const float tFast =
                fast.earliestContact(s.start, s.end, s.radius, list->patches, nFast);
            const float tPlain =
                plain.earliestContact(s.start, s.end, s.radius, list->patches, nPlain);
            ASSERT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
                << list->name << ": sweep " << s.start << " -> " << s.end << " radius " << s.radius
                << ": " << tFast << " (" << nFast << ") against the plain scan's " << tPlain << " ("
                << nPlain << ")";
            contacts += tPlain < 1.0f ? 1 : 0;
        }
        // The sweeps find contacts, and the search took its own path to the same results.
        EXPECT_GT(contacts, sweepsPerList / 5) << list->name;
        EXPECT_LT(fast.getStats().trianglesTested, plain.getStats().trianglesTested) << list->name;
        // Far from the origin the vertex tests' reach outgrows these sweeps, which are then
        // short and take no bounds.
        if (list->name != "far") {
            EXPECT_GT(fast.getStats().trianglesSkippedByBound, 0u) << list->name;
        }
        EXPECT_EQ(plain.getStats().trianglesSkippedByBound, 0u) << list->name;
    }
}

// Patches with no triangles among the others: at the start, between every two, several
// in a row in the middle, at the end. They take up no entries of the index, so that the
// search must still find each candidate's own patch (its box, its place in the order).
struct EmptyPatches {
    const char* name;
    int atStart;
    int betweenEveryTwo;
    int inTheMiddle;
    int atTheEnd;
};

// The list's patches (copies, on the same triangles) with the empty ones put in.
std::vector<Patch> withEmptyPatches(const std::vector<Patch>& patches, const EmptyPatches& e) {
    std::vector<Patch> list;
    const auto addEmpty = [&list](int count) {
        for (int i = 0; i < count; ++i) {
            list.emplace_back(0);
        }
    };
    addEmpty(e.atStart);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        addEmpty(k > 0 ? e.betweenEveryTwo : 0);
        addEmpty(k == patches.size() / 2 ? e.inTheMiddle : 0);
        list.push_back(patches[k]);
    }
    addEmpty(e.atTheEnd);
    return list;
}

std::ostream& operator<<(std::ostream& out, const EmptyPatches& e) {
    return out << e.name;
}

class SweepSearchEmptyPatches : public testing::TestWithParam<EmptyPatches> {};

TEST_P(SweepSearchEmptyPatches, GiveThePlainScansBitsByTheIndex) {
    const EmptyPatches& layout = GetParam();
    std::mt19937 random(20270104);
    constexpr int sweepsPerList = 1000;
    const auto hills = heightFieldPatches("hills in strips", 14, 0.4f, 28, [](int i, int j) {
        return 0.4f * std::sin(0.9f * static_cast<float>(i)) *
               std::cos(0.6f * static_cast<float>(j));
    });
    const auto level =
        heightFieldPatches("level ground", 10, 0.5f, 30, [](int, int) { return 0.0f; });
    for (const PatchList* base : {hills.get(), level.get()}) {
        SCOPED_TRACE(base->name);
        const std::vector<Patch> patches = withEmptyPatches(base->patches, layout);
        PhysicsEngine fast;
        const auto index = handIndex(fast, patches);
        PhysicsEngine plain;
        plain.setBruteForce(true);
        int contacts = 0;
        for (int q = 0; q < sweepsPerList; ++q) {
            const Patch& aimedPatch = base->patches[random() % base->patches.size()];
            const Triangle& aimed = *aimedPatch.getTriangle(
                static_cast<int>(random() % static_cast<unsigned>(aimedPatch.triangleCount())));
            const Sweep s = sweepFor(aimed, random, q);
            Vector3 nFast;
            Vector3 nPlain;
            const float tFast = fast.earliestContact(s.start, s.end, s.radius, patches, nFast);
            const float tPlain = plain.earliestContact(s.start, s.end, s.radius, patches, nPlain);
            ASSERT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
                << "sweep " << s.start << " -> " << s.end << " radius " << s.radius << ": " << tFast
                << " (" << nFast << ") against the plain scan's " << tPlain << " (" << nPlain
                << ")";
            contacts += tPlain < 1.0f ? 1 : 0;
        }
        // The index searched: fewer tests, and some left out by their bounds.
        EXPECT_GT(contacts, sweepsPerList / 5);
        EXPECT_LT(fast.getStats().trianglesTested, plain.getStats().trianglesTested / 4);
        EXPECT_GT(fast.getStats().trianglesSkippedByBound, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepSearchEmptyPatches,
                         testing::Values(EmptyPatches{"at the start", 3, 0, 0, 0},
                                         EmptyPatches{"between every two", 0, 1, 0, 0},
                                         EmptyPatches{"several in a row in the middle", 0, 0, 4, 0},
                                         EmptyPatches{"at the end", 0, 0, 0, 2},
                                         EmptyPatches{"everywhere", 2, 2, 3, 3}),
                         CaseName());

// Faces of level ground touched at one moment: a drop onto a corner that six triangles
// share blends their face normals in list order, with or without the bounds.
TEST(SweepSearch, BlendsSimultaneousFacesAsThePlainScanDoes) {
    const auto list = heightFieldPatches("level ground", 6, 1.0f, 7, [](int, int) { return 0.0f; });
    PhysicsEngine fast;
    const auto index = handIndex(fast, list->patches);
    PhysicsEngine plain;
    plain.setBruteForce(true);
    for (float x : {0.0f, 1.0f, 0.5f, 0.25f}) {
        const Vector3 start(x, 1.0f, 0.0f);
        const Vector3 end(x + 0.01f, -1.0f, 0.003f);
        Vector3 nFast;
        Vector3 nPlain;
        const float tFast = fast.earliestContact(start, end, 0.1f, list->patches, nFast);
        const float tPlain = plain.earliestContact(start, end, 0.1f, list->patches, nPlain);
        EXPECT_LT(tPlain, 1.0f);
        EXPECT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
            << "at x = " << x << ": " << nFast << " against " << nPlain;
    }
}

// An engine searches a list by the index it was handed only while the index's owner keeps
// it: a list changed after its owner let the index go is searched by the plain scan, which
// finds the triangle added; and another list, even one at the same place, is not searched
// by an index built for a list that no longer exists.
TEST(SweepSearch, SearchesByAnIndexOnlyWhileItsOwnerKeepsIt) {
    auto list = heightFieldPatches("level ground", 4, 1.0f, 8, [](int, int) { return 0.0f; });
    PhysicsEngine engine;
    auto index = handIndex(engine, list->patches);
    const Vector3 start(10.0f, 1.0f, 10.0f);
    const Vector3 end(10.0f, -1.0f, 10.0f);
    Vector3 normal;
    EXPECT_EQ(engine.earliestContact(start, end, 0.1f, list->patches, normal), 1.0f);
    EXPECT_EQ(engine.getStats().trianglesTested, 0u) << "the index leaves every triangle out";

    // The owner changes the list and lets the old index go.
    index.reset();
    list->patches.back().addTriangle(
        &list->triangles.add({9.0f, 0.0f, 9.0f}, {9.0f, 0.0f, 11.0f}, {11.0f, 0.0f, 9.0f}));
    EXPECT_NEAR(engine.earliestContact(start, end, 0.1f, list->patches, normal), 0.45f, 1e-6f);
    EXPECT_GT(engine.getStats().trianglesTested, 8u) << "the plain scan tests every triangle";

    // The new index, handed, finds the same contact with one triangle tested.
    engine.resetStats();
    index = handIndex(engine, list->patches);
    EXPECT_NEAR(engine.earliestContact(start, end, 0.1f, list->patches, normal), 0.45f, 1e-6f);
    EXPECT_EQ(engine.getStats().trianglesTested, 1u);
}

// An index handed for one list is not used for another list of the same length: each
// list's own ground is found, level ground 5 apart in height and the same in x and z.
TEST(SweepSearch, AnIndexForOneListIsNotUsedForAnotherOfTheSameLength) {
    auto low = heightFieldPatches("low ground", 6, 1.0f, 8, [](int, int) { return 0.0f; });
    auto high = heightFieldPatches("high ground", 6, 1.0f, 8, [](int, int) { return 5.0f; });
    ASSERT_EQ(low->patches.size(), high->patches.size());
    PhysicsEngine engine;
    const auto index = handIndex(engine, low->patches);
    // Down from height 9 to -1 at (0.3, 0.2), radius 0.1: the ball meets ground at height h
    // when its centre is at h + 0.1, at (9 - h - 0.1) / 10 of the way.
    const Vector3 start(0.3f, 9.0f, 0.2f);
    const Vector3 end(0.3f, -1.0f, 0.2f);
    constexpr float timeTolerance = 1e-6f;  // the times of a float segment 10 long
    Vector3 normal;
    EXPECT_NEAR(engine.earliestContact(start, end, 0.1f, low->patches, normal), 0.89f,
                timeTolerance);
    EXPECT_NEAR(engine.earliestContact(start, end, 0.1f, high->patches, normal), 0.39f,
                timeTolerance);
}

}  // namespace

// The sweep mode's answering when the engine orders the sweeps it is given (a terrain whose
// search data outgrows the cache, here an engine told that the cache is small): each block
// is cut into one chunk a thread, each chunk's sweeps are searched by place, and the rows
// are those of one thread that cuts the block into chunks of 512 and keeps their order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "NumberText.h"
#include "SweepPipeline.h"
#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "physics/Sweep.h"
#include "support/AimedSweep.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

// Rolling ground of 2 x 32 x 32 triangles 0.7 wide about the origin, in patches of 350 as
// the loader makes them: a terrain whose search data (about half a MiB) fits the cache.
struct RollingGround {
    TriangleSet triangles;
    std::vector<Patch> patches;

    RollingGround() {
        constexpr int n = 32;
        constexpr float width = 0.7f;
        constexpr int perPatch = 350;
        const auto height = [](int i, int j) {
            return 0.8f * std::sin(0.37f * static_cast<float>(i)) *
                   std::cos(0.29f * static_cast<float>(j));
        };
        const auto corner = [&](int i, int j) {
            return Vector3(width * static_cast<float>(i - n / 2), height(i, j),
                           width * static_cast<float>(j - n / 2));
        };
        int count = 0;
        const auto add = [&](Vector3 a, Vector3 b, Vector3 c) {
            if (count % perPatch == 0) {
                patches.emplace_back(count / perPatch);
            }
            ++count;
            patches.back().addTriangle(&triangles.add(a, b, c));
        };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                add(corner(i, j), corner(i, j + 1), corner(i + 1, j));
                add(corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1));
            }
        }
        triangles.linkNeighbours();
    }
};

// Sweep lines over the ground in a random order of places: drops through it, balls aimed
// at its triangles, balls of no length or no radius, and balls far beside it.
std::vector<Sweep> sweepsOver(const std::vector<Patch>& patches, int count) {
    std::mt19937 random(20270104);
    std::uniform_real_distribution<float> across(-12.0f, 12.0f);
    std::vector<Sweep> sweeps;
    for (int q = 0; q < count; ++q) {
        const Patch& patch = patches[random() % patches.size()];
        const Triangle& aimed = *patch.getTriangle(
            static_cast<int>(random() % static_cast<unsigned>(patch.triangleCount())));
        Sweep s = aimedSweep(aimed, random);
        s.radius = std::fabs(s.radius);  // the sweep mode refuses a negative radius
        switch (q % 8) {
            case 0: {
                const Vector3 top(across(random), 3.0f, across(random));
                s = {top, top + Vector3(0.3f, -6.0f, -0.2f), 0.15f};
                break;
            }
            case 1:
                s.end = s.start;
                break;
            case 2:
                s.radius = 0.0f;
                break;
            case 3:
                s.start = Vector3(3.0e6f, 1.0f, across(random));
                s.end = s.start + Vector3(-2.0f, -1.0f, 0.0f);
                break;
            default:
                break;
        }
        sweeps.push_back(s);
    }
    return sweeps;
}

std::string linesOf(const std::vector<Sweep>& sweeps) {
    std::string text;
    for (const Sweep& s : sweeps) {
        for (const float value :
             {s.start.x, s.start.y, s.start.z, s.end.x, s.end.y, s.end.z, s.radius}) {
            appendFloat(text, value);
            text += ' ';
        }
        text.back() = '\n';
    }
    return text;
}

struct Answered {
    int status;
    std::string rows;
    std::size_t mostLinesInOneChunk;
};

Answered answer(const PhysicsEngine& engine, std::size_t threads, const std::vector<Patch>& patches,
                const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    SweepPipeline pipeline(engine, threads, patches, false, in, out, err);
    const int status = pipeline.run();
    EXPECT_EQ(err.str(), "");
    return {status, out.str(), pipeline.answers().mostLinesInOneChunk()};
}

TEST(SweepAnswering, ChunksOfSweepsOrderedByPlaceGiveTheRowsOfOneThread) {
    const RollingGround ground;
    constexpr int lineCount = 6000;
    constexpr std::size_t chunkLines = 512;  // the chunk of a terrain that fits the cache
    const std::vector<Sweep> sweeps = sweepsOver(ground.patches, lineCount);
    const std::string input = linesOf(sweeps);

    // One thread, the cache as large as it is: chunks of 512 in the lines' order.
    PhysicsEngine engine(1);
    const auto index = handIndex(engine, ground.patches);
    ASSERT_FALSE(engine.ordersSweeps(ground.patches));
    const Answered one = answer(engine, 1, ground.patches, input);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.mostLinesInOneChunk, chunkLines);
    EXPECT_EQ(std::count(one.rows.begin(), one.rows.end(), '\n'), lineCount);

    // The plain scan gives the same rows.
    PhysicsEngine plain = engine;
    plain.setBruteForce(true);
    EXPECT_EQ(answer(plain, 1, ground.patches, input).rows, one.rows);

    // Told that the cache keeps nothing, the engine orders the sweeps by place, and the
    // answering gives each thread one chunk of the block.
    PhysicsEngine ordering = engine;
    ordering.setCachedSearchBytes(0);
    ASSERT_TRUE(ordering.ordersSweeps(ground.patches));
    const std::vector<std::size_t> order = ordering.sweepOrder(sweeps, ground.patches);
    ASSERT_FALSE(std::is_sorted(order.begin(), order.end()));
    for (const std::size_t threads : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Answered many = answer(ordering, threads, ground.patches, input);
        EXPECT_EQ(many.status, 0);
        EXPECT_EQ(many.mostLinesInOneChunk, (lineCount + threads - 1) / threads);
        EXPECT_EQ(many.rows, one.rows);
    }
}

}  // namespace

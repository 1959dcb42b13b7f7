#include "SweepQueries.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "physics/PhysicsEngine.h"
#include "physics/TerrainBounds.h"
#include "physics/TriangleIndex.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

// Queries start this far (world units) inside the terrain's box in x and z, so that the
// ground below them is the terrain's and not its border.
constexpr float borderMargin = 1.0f;
// One step of the program's frame rate, seconds.
constexpr float stepTime = 1.0f / 60.0f;
constexpr float gravity = -9.8f;

struct Extent {
    Vector3 lo;
    Vector3 hi;
};

Extent extentOf(const Terrain& terrain) {
    const TerrainBounds& bounds = terrain.triangleIndex()->bounds();
    return Extent{bounds.lowCorner(), bounds.highCorner()};
}

// The height of the centre of a ball resting on the terrain at (x, z), found by a sweep
// straight down through the whole box; none where the sweep misses.
std::optional<float> restingHeight(PhysicsEngine& engine, const Terrain& terrain,
                                   const Extent& extent, float x, float z) {
    const Vector3 top(x, extent.hi.y + 5.0f, z);
    const Vector3 bottom(x, extent.lo.y - 5.0f, z);
    Vector3 normal;
    const float t = engine.earliestContact(top, bottom, queryRadius, terrain.getPatches(), normal);
    if (!(t < 1.0f)) {
        return std::nullopt;
    }
    return top.y + t * (bottom.y - top.y);
}

// A point in x and z at least borderMargin inside the terrain's box.
Vector3 groundPoint(const Extent& extent, std::mt19937& random) {
    std::uniform_real_distribution<float> x(extent.lo.x + borderMargin, extent.hi.x - borderMargin);
    std::uniform_real_distribution<float> z(extent.lo.z + borderMargin, extent.hi.z - borderMargin);
    const float px = x(random);
    return Vector3(px, 0.0f, z(random));
}

// count queries, each made by makeQuery from a start point above the ground (its y the
// resting height there) until one is accepted.
template <typename MakeQuery>
std::vector<Sweep> sweepsAboveGround(PhysicsEngine& engine, const Terrain& terrain, int count,
                                     std::uint32_t seed, MakeQuery makeQuery) {
    std::mt19937 random(seed);
    const Extent extent = extentOf(terrain);
    std::vector<Sweep> queries;
    while (static_cast<int>(queries.size()) < count) {
        Vector3 start = groundPoint(extent, random);
        const std::optional<float> rest = restingHeight(engine, terrain, extent, start.x, start.z);
        if (!rest) {
            continue;
        }
        start.y = *rest;
        const std::optional<Sweep> query = makeQuery(start, extent, random);
        if (query) {
            queries.push_back(*query);
        }
    }
    return queries;
}

// A sweep from start along direction (downward) for length, kept when it ends inside the
// terrain's box and below the surface there, the centre more than the radius under the
// ball resting there.
std::optional<Sweep> endingBelowGround(PhysicsEngine& engine, const Terrain& terrain,
                                       const Extent& extent, Vector3 start, Vector3 direction,
                                       float length) {
    direction.normalize();
    const Vector3 end = start + length * direction;
    if (!(end.x > extent.lo.x + borderMargin && end.x < extent.hi.x - borderMargin &&
          end.z > extent.lo.z + borderMargin && end.z < extent.hi.z - borderMargin)) {
        return std::nullopt;
    }
    const std::optional<float> restAtEnd = restingHeight(engine, terrain, extent, end.x, end.z);
    if (!restAtEnd || !(end.y < *restAtEnd - 2.0f * queryRadius)) {
        return std::nullopt;
    }
    return Sweep{start, end, queryRadius};
}

}  // namespace

std::vector<Sweep> drops(PhysicsEngine& engine, const Terrain& terrain, int count,
                         std::uint32_t seed) {
    return sweepsAboveGround(
        engine, terrain, count, seed,
        [&](Vector3 start, const Extent& extent, std::mt19937& random) -> std::optional<Sweep> {
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::uniform_real_distribution<float> sideways(-0.58f, 0.58f);
            start.y = start.y + 0.2f + 0.8f * unit(random);
            const Vector3 direction(sideways(random), -1.0f, sideways(random));
            return endingBelowGround(engine, terrain, extent, start, direction,
                                     1.0f + 3.0f * unit(random));
        });
}

std::vector<Sweep> reachingSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                                  std::uint32_t seed) {
    return sweepsAboveGround(
        engine, terrain, count, seed,
        [&](Vector3 start, const Extent& extent, std::mt19937& random) -> std::optional<Sweep> {
            constexpr float degree = 3.14159265f / 180.0f;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            start.y = start.y + 0.2f + 1.8f * unit(random);
            const float heading = 360.0f * degree * unit(random);
            const float below = (5.0f + 35.0f * unit(random)) * degree;
            const Vector3 direction(std::cos(below) * std::cos(heading), -std::sin(below),
                                    std::cos(below) * std::sin(heading));
            return endingBelowGround(engine, terrain, extent, start, direction,
                                     5.0f + 25.0f * unit(random));
        });
}

std::vector<Sweep> longSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                              std::uint32_t seed) {
    return sweepsAboveGround(
        engine, terrain, count, seed,
        [&](Vector3 start, const Extent& extent, std::mt19937& random) -> std::optional<Sweep> {
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::uniform_real_distribution<float> sideways(-1.0f, 1.0f);
            start.y = start.y + 0.2f + 0.8f * unit(random);
            // Downward, at most about 55 degrees from the vertical.
            Vector3 direction(sideways(random), -(0.7f + 0.3f * unit(random)), sideways(random));
            direction.normalize();
            const Vector3 end = start + (1.0f + unit(random)) * direction;
            const std::optional<float> restAtEnd =
                restingHeight(engine, terrain, extent, end.x, end.z);
            // It must end below the surface, the centre more than the radius
            // under the ball resting there.
            if (!restAtEnd || !(end.y < *restAtEnd - 2.0f * queryRadius)) {
                return std::nullopt;
            }
            return Sweep{start, end, queryRadius};
        });
}

std::vector<Sweep> shortSweeps(PhysicsEngine& engine, const Terrain& terrain, int count,
                               std::uint32_t seed) {
    return sweepsAboveGround(
        engine, terrain, count, seed,
        [](Vector3 start, const Extent&, std::mt19937& random) -> std::optional<Sweep> {
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::uniform_real_distribution<float> sideways(-1.0f, 1.0f);
            start.y = start.y + 0.3f * unit(random);
            const Vector3 velocity(sideways(random), -(2.0f + 4.0f * unit(random)),
                                   sideways(random));
            const Vector3 end = start + velocity * stepTime +
                                Vector3(0.0f, 0.5f * gravity * stepTime * stepTime, 0.0f);
            return Sweep{start, end, queryRadius};
        });
}

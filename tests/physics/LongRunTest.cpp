// Long runs of the physics on hostile terrains: seven shapes built as heightfields, many
// seeds and starting states, time steps from 1/1000 to 1/5 s. After every step the ball
// is finite, its centre is above the surface and no deeper into it than a measured bound,
// resting balls are dropped anew, and the bounce bound is reached only where the slopes
// are steep and the time step long.
//
// The step counts scale with TRUNDLEBALL_LONG_RUN_SCALE (default 1, or 0.3 with one seed
// per starting state in a build with assertions, which is the sanitizer build). The
// longer run:
//   TRUNDLEBALL_LONG_RUN_SCALE=50 build/physics_tests --gtest_filter='*LongRun*'
// (130 million steps, about 100 s of one core; the 36 cases can run side by side).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

// The grid of the heightfields: 16 x 16 cells of 3 units, from -24 to 24 on x and z, so
// that the respawn square (-20 to 20) lies well inside; 512 triangles in two patches.
constexpr int gridCells = 16;
constexpr double gridHalfWidth = 24.0;
constexpr double gridCell = 2.0 * gridHalfWidth / gridCells;

// How deep, in world units, the ball's centre may come below the radius from the
// nearest point of the surface: the face test's tolerance, plus the error of the
// triangles' frames (frameError below), plus rounding. The edge tests measure distances
// in the frames, so a frame whose axis is off by e lets the ball in by up to e; the
// frames of the rolling hills are off by up to 5.4e-4, those of the other shapes by up to
// 1.4e-5 (and by 1.4e-4 in the plane on the two large flat ones). Measured over 130
// million steps (TRUNDLEBALL_LONG_RUN_SCALE=50): at most 1.3e-7 below the radius, on the rolling
// hills at 1/1000 s; on every other shape and time step the centre stays above it.
constexpr double penetrationTolerance = 1e-5;
constexpr double penetrationRounding = 1e-6;

// Height, world units, above the surface at which a ball that has been beyond the
// terrain's edge is over it again: two radii, clear of faces up to 60 degrees steep.
constexpr double clearAbove = 0.2;

// A ball this far below the terrain's lowest point, outside its edges, has left it and
// falls for ever; it is put back above the terrain and counted.
constexpr double leftTerrainDepth = 20.0;

// Simulated seconds within which a ball set down at rest is dropped anew.
constexpr double restingRespawnWithin = 0.05;

// Steps of one run (one shape, time step, starting state and seed) at scale 1.
constexpr int baseStepsPerRun = 6000;

// A build with assertions is the sanitizer build, some 30 times slower: fewer steps and
// one seed per starting state there, and three in the normal build.
#ifdef NDEBUG
constexpr double defaultScale = 1.0;
constexpr unsigned seedsPerStart = 3;
#else
constexpr double defaultScale = 0.3;
constexpr unsigned seedsPerStart = 1;
#endif

double runScale() {
    if (const char* text = std::getenv("TRUNDLEBALL_LONG_RUN_SCALE")) {
        return std::max(0.01, std::atof(text));
    }
    return defaultScale;
}

// ---------------------------------------------------------------------------------------
// The shapes

using Height = std::function<double(double x, double z)>;

// One mesh record, its points ordered so that the normal (P - Q) x (R - Q) points up.
MeshRecord upwardRecord(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 n = (a - b).cross(c - b);
    return n.y >= 0.0f ? MeshRecord{a, b, c} : MeshRecord{c, b, a};
}

// Two triangles per grid cell, in rows along x, each corner at the height of the shape;
// cells x cells of them from -halfWidth to halfWidth on x and z, moved by (offsetX,
// offsetZ) before the coordinates are rounded to float (the heights as unmoved).
std::vector<MeshRecord> heightfield(const Height& height, int cells = gridCells,
                                    double halfWidth = gridHalfWidth, double offsetX = 0.0,
                                    double offsetZ = 0.0) {
    std::vector<MeshRecord> records;
    const double cell = 2.0 * halfWidth / cells;
    auto corner = [&](int i, int j) {
        const double x = -halfWidth + cell * i;
        const double z = -halfWidth + cell * j;
        return Vector3(static_cast<float>(x + offsetX), static_cast<float>(height(x, z)),
                       static_cast<float>(z + offsetZ));
    };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const Vector3 a = corner(i, j), b = corner(i + 1, j);
            const Vector3 c = corner(i, j + 1), d = corner(i + 1, j + 1);
            records.push_back(upwardRecord(c, a, b));
            records.push_back(upwardRecord(c, b, d));
        }
    }
    return records;
}

struct Shape {
    const char* name;
    std::vector<MeshRecord> records;
};

// Spikes 4 high on every second grid corner (i and j even), 0 elsewhere.
constexpr double spikeTop = 4.0;
double spikeHeight(double x, double z) {
    const long i = std::lround((x + gridHalfWidth) / gridCell);
    const long j = std::lround((z + gridHalfWidth) / gridCell);
    return (i % 2 == 0 && j % 2 == 0) ? spikeTop : 0.0;
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> list;
        // Gentle hills up to 3.5 high, faces of up to 23 degrees.
        list.push_back({"rollingHills", heightfield([](double x, double z) {
                            return 2.0 + 1.5 * std::sin(x / 3.5) * std::cos(z / 4.5);
                        })});
        // Spikes 4 high on every second grid corner: faces of up to 62 degrees.
        list.push_back({"steepSpikes", heightfield(spikeHeight)});
        // A valley along the z axis with sides of slope 0.8 (38.7 degrees), up to 7.2.
        list.push_back({"vValley", heightfield([](double x, double) {
                            return std::min(0.8 * std::fabs(x), 7.2);
                        })});
        // A plane rising along x and z, 7.4 degrees, from 0 to 8.
        list.push_back({"tiltedPlane",
                        heightfield([](double x, double z) { return 4.0 + 0.12 * x + 0.05 * z; })});
        // One large triangle under the whole respawn square.
        list.push_back(
            {"singleTriangle",
             {upwardRecord(Vector3(-60, 0, -25), Vector3(60, 0, -25), Vector3(0, 0, 70))}});
        // Level terraces on a grid of spacing 44/49, whose edges along x normalise to
        // 0.99999994: flat rings 1.2 apart in height, joined by risers one cell wide
        // (53 degrees), rising towards the border.
        list.push_back({"levelTerraces", heightfield(
                                             [](double x, double z) {
                                                 const double ring =
                                                     std::max(std::fabs(x), std::fabs(z));
                                                 return 1.2 * std::floor(ring / 5.0);
                                             },
                                             49, 22.0)});
        // A flat square of two triangles.
        const float w = static_cast<float>(gridHalfWidth);
        list.push_back({"flatSquare",
                        {upwardRecord(Vector3(-w, 0, w), Vector3(-w, 0, -w), Vector3(w, 0, -w)),
                         upwardRecord(Vector3(-w, 0, w), Vector3(w, 0, -w), Vector3(w, 0, w))}});
        return list;
    }();
    return all;
}

// ---------------------------------------------------------------------------------------
// Where the surface is

struct Point {
    double x, y, z;
};

Point toPoint(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point operator*(double s, Point a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The point of triangle abc nearest to p (Ericson, Real-Time Collision Detection, 5.1.5).
Point closestOnTriangle(Point p, Point a, Point b, Point c) {
    const Point ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Point bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + (d1 / (d1 - d3)) * ab;
    const Point cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    }
    const double denom = 1.0 / (va + vb + vc);
    return a + (vb * denom) * ab + (vc * denom) * ac;
}

// The terrain's triangles bucketed by the squares of the xz plane that they cover, for
// the height of the surface under a point and the distance from it to the surface.
class SurfaceProbe {
  public:
    explicit SurfaceProbe(const Terrain& terrain) {
        for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
            const Triangle& t = terrain.getTriangle(i);
            if (t.isDegenerate())
                continue;
            std::array<Point, 3> corners;
            for (int j = 0; j < 3; ++j)
                corners[j] = toPoint(*t.getVertex(j));
            triangles.push_back(corners);
            double minX = corners[0].x, maxX = minX, minZ = corners[0].z, maxZ = minZ;
            for (const Point& p : corners) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
                lowest = std::min(lowest, p.y);
            }
            for (long bx = bucketOf(minX - reach); bx <= bucketOf(maxX + reach); ++bx) {
                for (long bz = bucketOf(minZ - reach); bz <= bucketOf(maxZ + reach); ++bz) {
                    buckets[{bx, bz}].push_back(triangles.size() - 1);
                }
            }
        }
    }

    // The highest point of the surface straight under or over (x, z), if any.
    bool heightAt(double x, double z, double& height) const {
        bool found = false;
        for (std::size_t i : near(x, z)) {
            const auto& [a, b, c] = triangles[i];
            // Barycentric coordinates of (x, z) in the projection of the triangle.
            const double det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (det == 0.0)
                continue;
            const double u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
            const double v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
            const double w = 1.0 - u - v;
            if (u < 0 || v < 0 || w < 0)
                continue;
            const double y = u * a.y + v * b.y + w * c.y;
            height = found ? std::max(height, y) : y;
            found = true;
        }
        return found;
    }

    // The distance from p to the nearest triangle within reach, or reach when none is.
    double distance(Point p) const {
        double best = reach;
        for (std::size_t i : near(p.x, p.z)) {
            const auto& [a, b, c] = triangles[i];
            const Point q = closestOnTriangle(p, a, b, c);
            best = std::min(best, std::sqrt(dot(p - q, p - q)));
        }
        return best;
    }

    double lowestPoint() const { return lowest; }

  private:
    // Farther than this from every triangle, the distance is not needed.
    static constexpr double reach = 1.0;
    static constexpr double bucketSize = 2.0;

    static long bucketOf(double coordinate) {
        return static_cast<long>(std::floor(coordinate / bucketSize));
    }

    const std::vector<std::size_t>& near(double x, double z) const {
        static const std::vector<std::size_t> none;
        const auto found = buckets.find({bucketOf(x), bucketOf(z)});
        return found == buckets.end() ? none : found->second;
    }

    std::vector<std::array<Point, 3>> triangles;
    std::map<std::pair<long, long>, std::vector<std::size_t>> buckets;
    double lowest = std::numeric_limits<double>::infinity();
};

// The steepest face of the terrain, in degrees from the horizontal.
double steepestSlopeDegrees(const Terrain& terrain) {
    double steepest = 0.0;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        if (!t.isDegenerate()) {
            const double up = std::clamp(static_cast<double>(t.getNormal().y), -1.0, 1.0);
            steepest = std::max(steepest, std::acos(up) * 180.0 / std::numbers::pi);
        }
    }
    return steepest;
}

// The slope, in degrees, above which a ball can be stuck in contact at the time step dt.
// A ball held at contact (t = 0 each pass) is bounced with the mean velocity of the whole
// step, which gravity has bent by g dt / 2: along a slope of angle a the tangential speed
// tends to v = e / (1 - e) g dt / 2 sin a with the restitution e = 0.9, that is 44.1 dt
// sin a. Above the rest speed 0.5 the ball never counts as at rest, loops to the bounce
// bound and is dropped anew: above 42.8 degrees at 1/60 s, 19.9 at 1/30, 6.5 at 1/10,
// 3.2 at 1/5, and never at 1/240 s or shorter.
double stuckSlopeDegrees(double dt) {
    constexpr double restitution = 0.9, gravity = 9.8, restSpeed = 0.5;
    const double limit = restitution / (1.0 - restitution) * gravity * dt / 2.0;
    return restSpeed >= limit ? 90.0 : std::asin(restSpeed / limit) * 180.0 / std::numbers::pi;
}

// How far the frames of the terrain's triangles miss their triangle: in frame 0 the
// vertices should lie in the plane y = 0, and in frame k the far end of edge k on the x
// axis. The frames come from arc cosines of single-precision dot products, which lose
// precision for small angles; on nearly level triangles the miss reaches 1e-4 and more.
// Each frame is applied as the contact tests apply it, to the offset from the start of its
// edge, in double.
double frameError(const Terrain& terrain) {
    double worst = 0.0;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        if (t.isDegenerate())
            continue;
        const auto inFrame = [&t](int k, int j) {
            const Matrix4& m = *t.getFrame(k);
            const Point offset =
                toPoint(*t.getVertex(j)) - toPoint(*t.getVertex(Triangle::edgeStartVertex[k]));
            return Point{m[0] * offset.x + m[4] * offset.y + m[8] * offset.z,
                         m[1] * offset.x + m[5] * offset.y + m[9] * offset.z,
                         m[2] * offset.x + m[6] * offset.y + m[10] * offset.z};
        };
        for (int j = 0; j < 3; ++j) {
            worst = std::max(worst, std::fabs(inFrame(0, j).y));
        }
        for (int k = 0; k < 3; ++k) {
            const Point q = inFrame(k, Triangle::edgeEndVertex[k]);
            worst = std::max(worst, std::hypot(q.y, q.z));
        }
    }
    return worst;
}

// ---------------------------------------------------------------------------------------
// Starting states

enum class Start { dropped, thrown, grazing, resting };

const char* nameOf(Start start) {
    switch (start) {
        case Start::dropped:
            return "dropped";
        case Start::thrown:
            return "thrown";
        case Start::grazing:
            return "grazing";
        case Start::resting:
            return "resting";
    }
    return "?";
}

// The height above the surface at (x, z) at which the ball's centre is gap farther than
// its radius from the nearest point of the surface (over a slope, more than r + gap);
// r + gap must be within the probe's reach.
double clearHeight(const SurfaceProbe& probe, double x, double ground, double z, double r,
                   double gap) {
    double height = r + gap;
    while (probe.distance({x, ground + height, z}) < r + gap) {
        height += 0.01 * r;
    }
    return height;
}

// Places the ball over a random point of the respawn square: dropped from 12 to 30 units
// up at rest, thrown sideways at 8 to 25 units per second from up to 3 units above the
// surface, grazing it (a hair above the contact height, moving along it), or resting on it.
void place(Ball& ball, Start start, std::mt19937& random, const SurfaceProbe& probe) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double x = -18.0 + 36.0 * unit(random);
    const double z = -18.0 + 36.0 * unit(random);
    double ground = 0.0;
    probe.heightAt(x, z, ground);
    const double angle = 2.0 * std::numbers::pi * unit(random);
    const double r = ball.getRadius();
    auto at = [&](double height, double speed, double vy) {
        ball.position = Vector3(static_cast<float>(x), static_cast<float>(ground + height),
                                static_cast<float>(z));
        ball.velocity = Vector3(static_cast<float>(speed * std::cos(angle)), static_cast<float>(vy),
                                static_cast<float>(speed * std::sin(angle)));
    };
    switch (start) {
        case Start::dropped:
            at(12.0 + 18.0 * unit(random), 0.0, 0.0);
            break;
        case Start::thrown:
            at(clearHeight(probe, x, ground, z, r, 1e-3) + 3.0 * unit(random),
               8.0 + 17.0 * unit(random), 4.0 * unit(random));
            break;
        case Start::grazing: {
            // Along the surface: the climb of the surface along the path, as vertical speed.
            const double speed = 2.0 + 6.0 * unit(random);
            const double run = 0.01;
            double ahead = ground;
            probe.heightAt(x + run * std::cos(angle), z + run * std::sin(angle), ahead);
            at(clearHeight(probe, x, ground, z, r, 1e-3), speed, speed * (ahead - ground) / run);
            break;
        }
        case Start::resting:
            at(clearHeight(probe, x, ground, z, r, 1e-4), 0.0, 0.0);
            break;
    }
}

// ---------------------------------------------------------------------------------------
// One shape at one time step

struct Figures {
    std::int64_t steps = 0;
    double simulatedSeconds = 0.0;
    double worstPenetration = -std::numeric_limits<double>::infinity();
    std::uint64_t respawns = 0;
    std::uint64_t bounceBoundHits = 0;
    std::uint64_t bounces = 0;
    std::int64_t leftTerrain = 0;
    // Steps that ended under the surface after the ball had come back from beyond the edge.
    std::int64_t enteredFromTheSide = 0;
    double longestWithoutRespawn = 0.0;
};

struct Case {
    std::size_t shape;
    int stepsPerSecond;
};

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(shapes()[info.param.shape].name) + "_dt1over" +
           std::to_string(info.param.stepsPerSecond);
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << shapes()[c.shape].name << " at dt 1/" << c.stepsPerSecond;
}

class LongRun : public testing::TestWithParam<Case> {};

TEST_P(LongRun, BallStaysFiniteAndAboveTheSurface) {
    const Shape& shape = shapes()[GetParam().shape];
    const double dt = 1.0 / GetParam().stepsPerSecond;
    const Terrain terrain(shape.records);
    const SurfaceProbe probe(terrain);
    const double frameMiss = frameError(terrain);
    const double penetrationBound = penetrationTolerance + frameMiss + penetrationRounding;
    const auto& patches = terrain.getPatches();
    const int stepsPerRun = std::max(20, static_cast<int>(baseStepsPerRun * runScale()));

    Figures figures;
    for (Start start : {Start::dropped, Start::thrown, Start::grazing, Start::resting}) {
        for (unsigned seed = 1; seed <= seedsPerStart; ++seed) {
            PhysicsEngine engine;
            engine.searchWith(terrain.triangleIndex());
            engine.seedDrops(seed);
            std::mt19937 random(seed * 7919u + static_cast<unsigned>(start));
            Ball ball;
            place(ball, start, random, probe);
            const std::string where = std::string(nameOf(start)) + " seed " + std::to_string(seed);
            double sinceRespawn = 0.0;
            bool restingDropped = false;
            bool offTerrain = false;

            for (int step = 0; step < stepsPerRun; ++step) {
                const Vector3 before = ball.getPosition();
                const Vector3 velocityBefore = ball.getVelocity();
                const std::uint64_t respawnsBefore = engine.getStats().respawns;
                engine.step(ball, patches, dt);
                const Vector3 p = ball.getPosition();
                const Vector3 v = ball.getVelocity();
                ASSERT_TRUE(p.isFinite() && v.isFinite())
                    << where << " step " << step << ": position " << p << " velocity " << v
                    << " from " << before;

                // A respawn puts the ball at rest 10 up over whole-numbered x and z.
                if (engine.getStats().respawns != respawnsBefore) {
                    ASSERT_EQ(p.y, 10.0f) << where << " step " << step;
                    ASSERT_EQ(p.x, std::round(p.x)) << where << " step " << step;
                    ASSERT_EQ(p.z, std::round(p.z)) << where << " step " << step;
                    ASSERT_EQ(v, Vector3(0.0f, 0.0f, 0.0f)) << where << " step " << step;
                    figures.longestWithoutRespawn =
                        std::max(figures.longestWithoutRespawn, sinceRespawn);
                    sinceRespawn = 0.0;
                    restingDropped = true;
                } else {
                    sinceRespawn += dt;
                }
                // A ball set down at rest a hair above the surface touches it within a few
                // milliseconds and is dropped anew at that contact.
                if (start == Start::resting && !restingDropped) {
                    ASSERT_LT(sinceRespawn, restingRespawnWithin)
                        << where << ": a resting ball was not dropped anew";
                }

                // Over the terrain: never below the surface, never deeper than the bound.
                // A ball that has left the terrain over its edge can come back in from the
                // side, under the faces at the edge, whose backs it sees: it is judged
                // again once it is clearly above the surface or has been dropped anew.
                double ground = 0.0;
                const bool over = probe.heightAt(p.x, p.z, ground);
                if (engine.getStats().respawns != respawnsBefore ||
                    (over && p.y >= ground + clearAbove)) {
                    offTerrain = false;
                }
                if (over && !offTerrain) {
                    ASSERT_GE(p.y, ground) << where << " step " << step << ": the centre " << p
                                           << " fell through the surface at height " << ground
                                           << " (from " << before << ")";
                    const double depth = ball.getRadius() - probe.distance(toPoint(p));
                    figures.worstPenetration = std::max(figures.worstPenetration, depth);
                    ASSERT_LE(depth, penetrationBound)
                        << where << " step " << step << ": the centre " << p << " from " << before
                        << " at velocity " << velocityBefore;
                } else if (over && p.y < ground) {
                    ++figures.enteredFromTheSide;
                } else if (!over) {
                    offTerrain = true;
                    // Far below the terrain: put it back above and count it.
                    if (p.y < probe.lowestPoint() - leftTerrainDepth) {
                        ++figures.leftTerrain;
                        place(ball, Start::dropped, random, probe);
                    }
                }
            }
            figures.steps += stepsPerRun;
            figures.simulatedSeconds += stepsPerRun * dt;
            figures.respawns += engine.getStats().respawns;
            figures.bounceBoundHits += engine.getStats().bounceBoundHits;
            figures.bounces += engine.getStats().bounces;
        }
    }

    // A ball can be stuck in contact only on slopes steeper than the critical angle.
    const double critical = stuckSlopeDegrees(dt);
    const double steepest = steepestSlopeDegrees(terrain);
    if (steepest < critical) {
        EXPECT_EQ(figures.bounceBoundHits, 0u)
            << "slopes up to " << steepest << " degrees, critical " << critical;
    }

    std::printf(
        "long run %-14s slopes %4.1f deg (stuck above %4.1f) dt 1/%-4d steps %7lld "
        "(%7.0f s) bounces %7llu respawns %5llu bound hits %4llu left terrain %3lld "
        "(back in from the side %3lld) "
        "worst penetration %9.2e (bound %8.2e) longest without respawn %5.1f s\n",
        shape.name, steepest, critical, GetParam().stepsPerSecond,
        static_cast<long long>(figures.steps), figures.simulatedSeconds,
        static_cast<unsigned long long>(figures.bounces),
        static_cast<unsigned long long>(figures.respawns),
        static_cast<unsigned long long>(figures.bounceBoundHits),
        static_cast<long long>(figures.leftTerrain),
        static_cast<long long>(figures.enteredFromTheSide), figures.worstPenetration,
        penetrationBound, figures.longestWithoutRespawn);
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
        for (int stepsPerSecond : {1000, 240, 60, 30, 10, 5}) {
            cases.push_back({shape, stepsPerSecond});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ShapesAndSteps, LongRun, testing::ValuesIn(allCases()), caseName);

// A ball thrown hard (30 units per second, half a unit a step at 1/60 s) at the tip of a
// spike of a terrain far from the origin, so that it passes the tip within its radius:
// it bounces off the corner, and no step ends with it deeper in the surface than at the
// origin. (Squaring world coordinates in the corner test, V^2 + P^2 - 2 P V, shrinks or
// widens the corner's ball by up to half its radius at 200 units, and lets these balls in
// by up to 0.05.)
struct FarThrow {
    const char* name;
    double offsetX;
    double offsetZ;
};

class LongRunFar : public testing::TestWithParam<FarThrow> {};

TEST_P(LongRunFar, HardThrowsAtSpikeTipsBounceOffTheCorner) {
    const FarThrow& far = GetParam();
    const Terrain terrain(
        heightfield(spikeHeight, gridCells, gridHalfWidth, far.offsetX, far.offsetZ));
    const SurfaceProbe probe(terrain);
    const double penetrationBound =
        penetrationTolerance + frameError(terrain) + penetrationRounding;
    constexpr double dt = 1.0 / 60.0;
    constexpr double speed = 30.0;
    constexpr int throws = 400;
    constexpr int stepsPerThrow = 40;
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int bouncedThrows = 0;
    for (int n = 0; n < throws; ++n) {
        // An inner spike: grid corner (i, j) with both even.
        const int i = 2 + 2 * static_cast<int>(random() % (gridCells / 2 - 1));
        const int j = 2 + 2 * static_cast<int>(random() % (gridCells / 2 - 1));
        const Point tip{-gridHalfWidth + gridCell * i + far.offsetX, spikeTop,
                        -gridHalfWidth + gridCell * j + far.offsetZ};
        // Downward at 20 to 70 degrees below the horizontal, passing the tip at a random
        // distance below the radius; thrown from three steps before that.
        PhysicsEngine engine;
        engine.searchWith(terrain.triangleIndex());
        Ball ball;
        const double heading = 2.0 * std::numbers::pi * unit(random);
        const double dip = (20.0 + 50.0 * unit(random)) * std::numbers::pi / 180.0;
        const Point direction{std::cos(dip) * std::cos(heading), -std::sin(dip),
                              std::cos(dip) * std::sin(heading)};
        const Point across{-std::sin(heading), 0.0, std::cos(heading)};
        const Point pass = tip + (0.95 * ball.getRadius() * unit(random)) * across;
        const Point start = pass - (3.0 * speed * dt) * direction;
        ball.position = Vector3(static_cast<float>(start.x), static_cast<float>(start.y),
                                static_cast<float>(start.z));
        ball.velocity = Vector3(static_cast<float>(speed * direction.x),
                                static_cast<float>(speed * direction.y),
                                static_cast<float>(speed * direction.z));
        const std::string where = std::string("throw ") + std::to_string(n) + " from " +
                                  std::to_string(start.x) + ", " + std::to_string(start.y) + ", " +
                                  std::to_string(start.z);
        for (int step = 0; step < stepsPerThrow && engine.getStats().respawns == 0; ++step) {
            engine.step(ball, terrain.getPatches(), dt);
            const Vector3 p = ball.getPosition();
            const double depth = ball.getRadius() - probe.distance(toPoint(p));
            ASSERT_LE(depth, penetrationBound)
                << where << " step " << step << ": the centre " << p << " sank into the surface";
        }
        bouncedThrows += engine.getStats().bounces > 0 ? 1 : 0;
    }
    EXPECT_GT(bouncedThrows, throws * 9 / 10) << "the throws do meet the spikes";
}

INSTANTIATE_TEST_SUITE_P(Offsets, LongRunFar,
                         testing::Values(FarThrow{"atOrigin", 0.0, 0.0},
                                         FarThrow{"at200AlongX", 200.0, 0.0},
                                         FarThrow{"at1000Diagonal", 707.1, -707.1},
                                         FarThrow{"at5000AlongZ", 0.0, 5000.0}),
                         [](const testing::TestParamInfo<FarThrow>& info) {
                             return std::string(info.param.name);
                         });

// At short time steps a ball dropped on level ground from any height bounces lower and
// lower and is dropped anew within half a minute. (At 1/60 s and longer some drops end in
// a hop of constant height instead: the bounce mirrors the mean velocity of the whole
// step, which gravity has lengthened, and that feeds back the energy that the restitution
// takes; such a ball never counts as at rest.)
TEST(LongRunRest, BallDroppedOnLevelGroundIsDroppedAnew) {
    constexpr double withinSeconds = 30.0;
    const Terrain terrain(shapes().back().records);
    for (int stepsPerSecond : {240, 120}) {
        const double dt = 1.0 / stepsPerSecond;
        for (double height = 0.15; height < 10.0; height += 0.41) {
            PhysicsEngine engine;
            engine.searchWith(terrain.triangleIndex());
            Ball ball;
            ball.position = Vector3(0.5f, static_cast<float>(height), 0.5f);
            ball.velocity = Vector3(0.0f, 0.0f, 0.0f);
            int step = 0;
            while (engine.getStats().respawns == 0 && step * dt < withinSeconds) {
                engine.step(ball, terrain.getPatches(), dt);
                ++step;
            }
            EXPECT_EQ(engine.getStats().respawns, 1u)
                << "dropped from " << height << " at dt 1/" << stepsPerSecond;
        }
    }
}

}  // namespace

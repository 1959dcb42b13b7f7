#include "physics/PhysicsEngine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <numeric>

#include "app/FrameClock.h"
#include "geometry/Triangle.h"
#include "math/AffineMatrix.h"
#include "math/Matrix4.h"
#include "physics/Ball.h"
#include "physics/ContactTimes.h"
#include "physics/EarliestOverPatches.h"
#include "physics/PatchContact.h"
#include "physics/PhysicsConstants.h"
#include "physics/SweepOrder.h"
#include "physics/TriangleIndex.h"
#include "physics/TriangleRecord.h"
#include "physics/TriangleTests.h"
#include "world/Patch.h"

// The respawn points differ from run to run: seed from the wall clock since start-up.
PhysicsEngine::PhysicsEngine()
    : PhysicsEngine(static_cast<unsigned>(FrameClock::processMilliseconds())) {}

PhysicsEngine::PhysicsEngine(unsigned dropSeed)
    : gravity(0.0f, gravityY, 0.0f),
      restSpeed(defaultRestSpeed),
      insideMargin(defaultInsideMargin),
      blendWindow(defaultBlendWindow),
      drops(dropSeed) {}

// ---------------------------------------------------------------------------------------
// The time step

void PhysicsEngine::step(Ball& ball, const std::vector<Patch>& patches, double dt) {
    // The index, if any, is held for the whole step.
    const std::shared_ptr<const TriangleIndex> held = indexFor(patches);
    const TriangleIndex* const index = held.get();
    // Each pass of the loop covers the time that is left after the previous bounce.
    std::uint64_t bouncesThisCall = 0;
    for (;;) {
        // Read the ball.
        const Vector3 pStart = ball.getPosition();
        const Vector3 vStart = ball.getVelocity();
        const float r = ball.getRadius();

        // Free flight over the whole time, in closed form.
        const float h = static_cast<float>(dt);
        const float s = static_cast<float>(0.5 * dt * dt);
        const Vector3 pEnd = (pStart + vStart * h) + gravity * s;
        const Vector3 vEnd = vStart + gravity * h;
        const Vector3 vMean = (vStart + vEnd) / 2.0f;

        // A ball so fast or so far out, or a time so long, that the free flight leaves the
        // range of floats has no place left on the terrain: drop it anew rather than carry
        // infinities or not-a-number into the ball.
        if (!pEnd.isFinite() || !vEnd.isFinite() || !vMean.isFinite()) {
            ++stats.nonFiniteRespawns;
            respawn(ball);
            return;
        }

        // Earliest contact over all patches; on equal times the first patch wins. The
        // scratch normal serves all patches and is not reset between them.
        Vector3 nBest;
        const float tMin = earliestContactBy(index, pStart, pEnd, r, patches, nBest);
        const bool contact = tMin < noContact;

        // A slow ball that touches the terrain is at rest: drop it anew. The speed is
        // the one at the start of this pass, before gravity acts.
        if (contact && vStart.length() <= restSpeed) {
            respawn(ball);
            return;
        }

        // No contact: fly freely to the end of the time. A ball that can no longer meet
        // any triangle (fallen off the edge or through a hole) would fall for ever: drop it
        // anew. Only here, where no contact is left to find, so that it changes nothing
        // while the ball can still meet the ground.
        if (!contact) {
            ball.position = pEnd;
            ball.velocity = vEnd;
            if (dt > 0.0 && boundsOf(index, patches).leftForEver(pEnd, vEnd, r, insideMargin)) {
                ++stats.lostRespawns;
                respawn(ball);
            }
            return;
        }

        // A contact with no time to spend leaves the ball as it is.
        if (!(dt > 0.0)) {
            return;
        }

        // A ball still in contact after the bound of bounces is stuck: drop it anew.
        if (bouncesThisCall == static_cast<std::uint64_t>(bounceBound)) {
            ++stats.bounceBoundHits;
            respawn(ball);
            return;
        }

        // Bounce: move to the contact on the straight segment, mirror the mean velocity
        // at the contact plane and damp the whole vector, then go on with the rest.
        ball.position = pStart + tMin * (pEnd - pStart);
        const float d = nBest.dot(vMean);
        ball.velocity = (vMean - (2.0f * nBest) * d) * restitution;
        dt = (1.0 - static_cast<double>(tMin)) * dt;

        ++bouncesThisCall;
        ++stats.bounces;
        stats.longestBounceChain = std::max(stats.longestBounceChain, bouncesThisCall);
    }
}

void PhysicsEngine::respawn(Ball& ball) {
    // Two draws in this order: the first gives z, the second x.
    const int spread = 2 * respawnRange + 1;
    const int a = drops.next() % spread - respawnRange;
    const int b = drops.next() % spread - respawnRange;
    ball.position = Vector3(static_cast<float>(b), respawnHeight, static_cast<float>(a));
    ball.velocity = Vector3(0.0f, 0.0f, 0.0f);
    ++stats.respawns;
}

// ---------------------------------------------------------------------------------------
// The collision search

float PhysicsEngine::earliestContact(Vector3 start, Vector3 end, float radius,
                                     const std::vector<Patch>& patches, Vector3& normal) {
    const std::shared_ptr<const TriangleIndex> held = indexFor(patches);
    return earliestContactBy(held.get(), start, end, radius, patches, normal);
}

float PhysicsEngine::earliestContactBy(const TriangleIndex* index, Vector3 start, Vector3 end,
                                       float radius, const std::vector<Patch>& patches,
                                       Vector3& normal) {
    float tMin = noContact;
    Vector3 nBest(0.0f, 1.0f, 0.0f);
    Vector3 n(0.0f, 1.0f, 0.0f);
    if (index != nullptr) {
        tMin = search.earliestContact(*index, patches.data(), start, end, radius, insideMargin,
                                      blendWindow, n, nBest, stats);
    } else {
        EarliestOverPatches earliest(n, nBest);
        for (const Patch& patch : patches) {
            earliest.offer(sweepPatch(start, end, radius, patch, n));
        }
        tMin = earliest.earliest();
    }
    normal = nBest;
    return tMin;
}

void PhysicsEngine::earliestContacts(const std::vector<Sweep>& sweeps,
                                     const std::vector<Patch>& patches,
                                     std::vector<SweepAnswer>& answers) {
    // The index, if any, is held for all of the sweeps. Each search depends on its own
    // sweep alone, so that the order changes no answer.
    const std::shared_ptr<const TriangleIndex> held = indexFor(patches);
    const auto answer = [&](const Sweep& sweep, SweepAnswer& found) {
        const std::uint64_t testedBefore = stats.trianglesTested;
        found.t = earliestContactBy(held.get(), sweep.start, sweep.end, sweep.radius, patches,
                                    found.normal);
        found.trianglesTested = stats.trianglesTested - testedBefore;
    };
    const std::vector<std::size_t> order = orderOfSweeps(held.get(), sweeps);
    answers.resize(sweeps.size());
    if (std::is_sorted(order.begin(), order.end())) {
        for (std::size_t i = 0; i < sweeps.size(); ++i) {
            answer(sweeps[i], answers[i]);
        }
        return;
    }
    // The sweeps are gathered in their order and answered one after another, and the
    // answers put back in place: reading and writing them at random places as the searches
    // go would cost about as much as the order saves.
    std::vector<Sweep> ordered;
    ordered.reserve(sweeps.size());
    for (const std::size_t i : order) {
        ordered.push_back(sweeps[i]);
    }
    std::vector<SweepAnswer> found(sweeps.size());
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        answer(ordered[k], found[k]);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        answers[order[k]] = found[k];
    }
}

std::vector<std::size_t> PhysicsEngine::sweepOrder(const std::vector<Sweep>& sweeps,
                                                   const std::vector<Patch>& patches) {
    const std::shared_ptr<const TriangleIndex> held = indexFor(patches);
    return orderOfSweeps(held.get(), sweeps);
}

std::vector<std::size_t> PhysicsEngine::orderOfSweeps(const TriangleIndex* index,
                                                      const std::vector<Sweep>& sweeps) const {
    if (sweeps.size() >= 2 && outgrowsCache(index)) {
        return sweepsByPlace(index->grid(), sweeps);
    }
    std::vector<std::size_t> order(sweeps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

bool PhysicsEngine::ordersSweeps(const std::vector<Patch>& patches) {
    const std::shared_ptr<const TriangleIndex> index = indexFor(patches);
    return outgrowsCache(index.get());
}

bool PhysicsEngine::outgrowsCache(const TriangleIndex* index) const {
    return index != nullptr && index->searchBytes() > cachedSearchBytes;
}

void PhysicsEngine::searchWith(const std::shared_ptr<const TriangleIndex>& index) {
    handedIndex = index;
}

std::shared_ptr<const TriangleIndex> PhysicsEngine::indexFor(
    const std::vector<Patch>& patches) const {
    if (bruteForce) {
        return nullptr;
    }
    // lock() either gives the index with a share of its ownership, which the caller keeps
    // for as long as it searches, or nothing once the owner has let it go.
    std::shared_ptr<const TriangleIndex> index = handedIndex.lock();
    if (index == nullptr || !index->builtFor(patches)) {
        return nullptr;
    }
    return index;
}

TerrainBounds PhysicsEngine::boundsOf(const TriangleIndex* index,
                                      const std::vector<Patch>& patches) {
    if (index != nullptr) {
        return index->bounds();
    }
    return TerrainBounds::of(patches.data(), patches.size());
}

float PhysicsEngine::sweepPatch(Vector3 start, Vector3 end, float radius, const Patch& patch,
                                Vector3& normal) {
    // Cheap rejection first: a box beyond the end of the segment cannot be reached.
    if (!patch.boxReachable(start, end, radius, insideMargin)) {
        ++stats.patchesRejectedByBox;
        return noContact;
    }

    // Every test of every triangle, in list order.
    const TriangleTests tests(contact::sweptBall(start, end, radius), insideMargin);
    PatchContact contact(end - start, blendWindow, normal);
    for (int i = 0; i < patch.triangleCount(); ++i) {
        const Triangle& triangle = *patch.getTriangle(i);
        // A degenerate triangle has no plane, frames or normal to bounce off.
        if (triangle.isDegenerate()) {
            continue;
        }
        ++stats.trianglesTested;
        const TriangleRecord data = TriangleRecord::of(triangle);
        TriangleTimes times;
        tests.evaluateVertices(data, times);
        tests.evaluateFaceAndEdges(data, times);
        contact.combine(triangle, times);
    }
    contact.finish();
    return contact.earliest();
}

// ---------------------------------------------------------------------------------------
// The contact tests, on the functions that the collision search runs (ContactTimes.h)

float PhysicsEngine::earliestRoot(float a, float b, float c) const {
    return contact::earliestRootOf(a, b, c);
}

float PhysicsEngine::faceTest(Vector3 p0, Vector3 p1, float radius, const Triangle& triangle,
                              Vector3 normal) const {
    using namespace contact;
    const SweptBall ball = sweptBall(p0, p1, radius);
    const Point n = pointOf(normal);
    return faceTime(ball, pointOf(*triangle.getVertex(0)), n, dot(ball.displacement, n),
                    triangle.getAffineFrame(0), StandardShape::of(triangle), insideMargin);
}

float PhysicsEngine::edgeTest(Vector3 p0, Vector3 p1, float radius, Vector3 edgeStart,
                              Vector3 edgeEnd, const Matrix4* frame, Vector3 normal) const {
    using namespace contact;
    const SweptBall ball = sweptBall(p0, p1, radius);
    return edgeTime(ball, pointOf(edgeStart), edgeEnd.x, AffineMatrix::of(*frame),
                    dot(ball.displacement, pointOf(normal)));
}

float PhysicsEngine::vertexTest(Vector3 p0, Vector3 p1, float radius, Vector3 vertex,
                                Vector3 normal) const {
    using namespace contact;
    const SweptBall ball = sweptBall(p0, p1, radius);
    return vertexTime(ball, pointOf(vertex), dot(ball.displacement, pointOf(normal)));
}

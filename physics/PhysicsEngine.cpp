#include "physics/PhysicsEngine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numeric>

#include "app/FrameClock.h"
#include "geometry/Triangle.h"
#include "math/AffineMatrix.h"
#include "math/Matrix4.h"
#include "physics/Ball.h"
#include "physics/CollisionGrid.h"
#include "physics/PhysicsConstants.h"
#include "physics/Prefetch.h"
#include "physics/TriangleIndex.h"
#include "physics/TriangleRecord.h"
#include "world/Patch.h"

PhysicsEngine::PhysicsEngine()
    : gravity(0.0f, gravityY, 0.0f), restSpeed(defaultRestSpeed), tolerance(defaultTolerance) {
    // The respawn points differ from run to run: seed from the wall clock since start-up.
    std::srand(static_cast<unsigned>(FrameClock::processMilliseconds()));
}

namespace {

// A point or direction as three plain floats, for the contact tests' arithmetic.
struct Point {
    float x;
    float y;
    float z;
};

Point pointOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Point pointOf(const float* v) {
    return {v[0], v[1], v[2]};
}

Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Component i of the point whose offset from the frame's origin is offset, in the frame:
// the frame's rotation applied to the offset. The frame's origin is the start of its edge,
// a vertex of the triangle, which the frame's translation carries to the origin; taking
// the offset first leaves the rounding to the difference of two nearby points. Applied
// whole, as R p + T with T = -R (origin), the frame would subtract two large numbers far
// from the world's origin, which keep only a few float steps of their size (about 5e-4 at
// 5,000 units). The translation column is not read.
inline float inFrame(const AffineMatrix& m, int i, Point offset) {
    return offset.x * m(i, 0) + offset.y * m(i, 1) + offset.z * m(i, 2);
}

// The ball of one search: its centre moves from start to end.
struct SweptBall {
    Point start;
    Point end;
    Point displacement;
    Vector3 direction;
    float radius;
};

SweptBall sweptBall(Vector3 p0, Vector3 p1, float radius) {
    SweptBall ball{};
    ball.start = pointOf(p0);
    ball.end = pointOf(p1);
    ball.displacement = minus(ball.end, ball.start);
    ball.direction = p1 - p0;
    ball.radius = radius;
    return ball;
}

float earliestRootOf(float a, float b, float c) {
    // Already inside or on the surface (c <= 0): touching now when moving inward,
    // otherwise leaving it. The exit root would let the ball pass through.
    if (c <= 0.0f) {
        return b < 0.0f ? 0.0f : noContact;
    }

    // No real root: the distance never reaches the contact distance.
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) {
        return noContact;
    }
    // No quadratic term: the ball does not move, or moves parallel to the edge.
    if (a == 0.0f) {
        return noContact;
    }

    // Both roots, each rounded to float; a root that is not a number is never in range.
    const float sqrtD = std::sqrt(d);
    const float t1 = (sqrtD - b) / (2.0f * a);
    const float t2 = (-b - sqrtD) / (2.0f * a);
    const auto inStep = [](float t) { return 0.0f <= t && t <= 1.0f; };

    // The earlier root within the step; a root of exactly 1 reads as no contact.
    if (inStep(t1)) {
        if (inStep(t2)) {
            return t1 < t2 ? t1 : t2;
        }
        return t1;
    }
    return inStep(t2) ? t2 : noContact;
}

// The triangle in frame 0, as the face test's inside checks read it: vertex 0 at the
// origin, S1 = (s1x, 0, s1z) and S2 = (s2x, 0, s2z).
struct StandardShape {
    float s1x;
    float s1z;
    float s2x;
    float s2z;

    static StandardShape of(const Triangle& triangle) {
        return {triangle.getStandardX1(), triangle.getStandardZ1(), triangle.getEdgeLength(0),
                0.0f};
    }
};

// The x at height z of the line of edge V0-V1, from the origin to S1, in frame 0:
// s1x z / s1z. On a triangle beyond the range of floats the product can overflow where the
// line's x does not; then the same with the division first.
float lineXOfEdgeToS1(const StandardShape& shape, float z) {
    const float x = shape.s1x * z / shape.s1z;
    return std::isfinite(x) || !std::isfinite(z) ? x : shape.s1x * (z / shape.s1z);
}

// The x at height z of the line of edge V2-V1, from S2 to S1, in frame 0. On a triangle
// whose edge V1-V2 is longer than the largest float, s1x - s2x overflows; then the line's
// x as the mean of s2x and s1x weighted by the height.
float lineXOfEdgeS2S1(const StandardShape& shape, float z) {
    const float x = shape.s2x + (shape.s1x - shape.s2x) * (z - shape.s2z) / (shape.s1z - shape.s2z);
    if (std::isfinite(x) || !std::isfinite(z)) {
        return x;
    }
    const float along = (z - shape.s2z) / (shape.s1z - shape.s2z);
    return shape.s2x * (1.0f - along) + shape.s1x * along;
}

bool insideStandardTriangle(const StandardShape& shape, float x, float z, float tolerance) {
    // In frame 0 the triangle is the origin, S1 = (x, 0, z >= 0) and S2 = (L0, 0, 0).
    // Edge V0-V1, from the origin to S1: the contact must not lie left of its line.
    if (shape.s1x == 0.0f) {
        if (!(x > -tolerance)) {
            return false;
        }
    } else if (!(lineXOfEdgeToS1(shape, z) - x <= tolerance)) {
        return false;
    }

    // Edge V2-V1, from S2 to S1: the contact must not lie right of its line.
    if (!(x - lineXOfEdgeS2S1(shape, z) <= tolerance)) {
        return false;
    }

    // Edge V0-V2, the x axis: the contact must not lie below it.
    return z >= -tolerance;
}

float faceTime(const SweptBall& ball, Point v0, Point normal, float approach,
               const AffineMatrix& frame, const StandardShape& shape, float tolerance) {
    // The ball must not move along the normal.
    if (approach > 0.0f) {
        return noContact;
    }

    // Heights above the plane in world coordinates: the signed distance from the plane
    // through V0. Frame 0 is meant to give the same heights as its y, but its rotations
    // come from arc cosines, which near 1 resolve an edge's angle to only a few 1e-4 rad:
    // its y tilts against the face by up to 1e-3 at the far end of a 5-unit edge, so that
    // a ball resting on the frame's plane sits that deep in the face, and a ball sliding
    // into the face can seem to move away from it.
    const float h0 = dot(minus(ball.start, v0), normal);

    // A centre behind the plane never touches the face from the normal's side.
    if (h0 < 0.0f) {
        return noContact;
    }

    // A centre closer to the plane than the radius that moves toward it already touches
    // the face: contact now, at the start point.
    const bool touching = h0 < ball.radius && approach < 0.0f;

    // Otherwise the time at which the centre's height above the plane equals the radius.
    // Frame 0 gives the point of contact in the plane (x, z), where its tilt moves points
    // only by a second-order amount.
    float t = 0.0f;
    if (!touching) {
        t = (ball.radius - h0) / approach;
        // Parallel to the plane at exactly the contact height: 0 / 0, no contact.
        if (std::isnan(t)) {
            return noContact;
        }
        if (t < 0.0f || t > 1.0f) {
            return noContact;
        }
        // A centre that starts more than the tolerance below the contact height, and does
        // not touch the face as above, already cuts into the plane.
        if (ball.radius - h0 > tolerance) {
            return noContact;
        }
    }
    // Frame 0's origin is V0.
    const Point fromStart = minus(ball.start, v0);
    float x = inFrame(frame, 0, fromStart);
    float z = inFrame(frame, 2, fromStart);
    if (!touching) {
        const Point fromEnd = minus(ball.end, v0);
        x = x + t * (inFrame(frame, 0, fromEnd) - x);
        z = z + t * (inFrame(frame, 2, fromEnd) - z);
    }

    // The point of contact (x, z) must lie within the triangle.
    if (!insideStandardTriangle(shape, x, z, tolerance)) {
        return noContact;
    }
    return t;
}

float edgeTime(const SweptBall& ball, Point edgeStart, float edgeLength, const AffineMatrix& frame,
               float approach) {
    // The ball must move against the normal: a ball moving parallel to the face does not
    // touch an edge either.
    if (approach >= 0.0f) {
        return noContact;
    }

    // Work in frame k, where the edge runs from the origin (edgeStart) along +x to
    // edgeEnd. When does the centre's distance from the x axis equal the radius? Only y and
    // z tell.
    const Point fromStart = minus(ball.start, edgeStart);
    const Point fromEnd = minus(ball.end, edgeStart);
    const float y0 = inFrame(frame, 1, fromStart);
    const float z0 = inFrame(frame, 2, fromStart);
    const float alongY = inFrame(frame, 1, fromEnd) - y0;
    const float alongZ = inFrame(frame, 2, fromEnd) - z0;
    const float a = alongY * alongY + alongZ * alongZ;
    const float b = 2.0f * (alongY * y0 + alongZ * z0);
    const float c = y0 * y0 + z0 * z0 - ball.radius * ball.radius;
    const float t = earliestRootOf(a, b, c);
    if (t >= noContact) {
        return noContact;
    }

    // The foot of the contact must lie on the edge, both ends included.
    const float x0 = inFrame(frame, 0, fromStart);
    const float x = x0 + t * (inFrame(frame, 0, fromEnd) - x0);
    if (x < 0.0f || x > edgeLength) {
        return noContact;
    }
    return t;
}

float vertexTime(const SweptBall& ball, Point vertex, float approach) {
    // The ball must not move along the normal.
    if (approach > 0.0f) {
        return noContact;
    }

    // When does the centre's distance from the vertex equal the radius? |W + t D|^2 = r^2
    // with W = P0 - V, the start's offset from the vertex, and D the displacement:
    // a = D.D, b = 2 W.D, c = W.W - r^2. The offset is taken first, so that every rounding
    // is of the offset's own size, however far from the origin the vertex lies.
    const Point d = ball.displacement;
    const Point w = minus(ball.start, vertex);
    const float a = dot(d, d);
    const float b = 2.0f * dot(w, d);
    const float c = dot(w, w) - ball.radius * ball.radius;
    return earliestRootOf(a, b, c);
}

// The earliest of a triangle's seven times: 1 when none of its tests reports a contact.
float earliestTime(const TriangleTimes& times) {
    return std::min({times.face, times.vertex[0], times.vertex[1], times.vertex[2],
                     times.edge[0], times.edge[1], times.edge[2]});
}

// One patch's search: the earliest contact so far and its normal.
struct PatchSearch {
    PatchSearch(const SweptBall& ball, float tolerance, Vector3& normal)
        : ball(ball), tolerance(tolerance), normal(normal) {}

    SweptBall ball;
    float tolerance;
    Vector3& normal;
    float tBest = noContact;

    // Runs the three vertex tests of the triangle, or its face and three edge tests, into
    // times; with a reach, only those of the vertices and edges within it (the others
    // report no contact).
    void evaluateVertices(const TriangleRecord& data, TriangleTimes& times,
                          const CollisionGrid::FeatureReach* reach = nullptr) const;
    void evaluateFaceAndEdges(const TriangleRecord& data, TriangleTimes& times,
                              const CollisionGrid::FeatureReach* reach = nullptr) const;
    // Takes the triangle's times into the earliest contact and its normal, in the order of
    // the tests.
    void combine(const Triangle& triangle, const TriangleTimes& times);
    // Writes the normal of the best contact so far, if not yet written.
    void finish();

    // A vertex or an edge of a triangle, which a contact is with.
    struct Feature {
        enum class Kind : std::uint8_t { vertex, edge };
        Kind kind = Kind::vertex;
        // The vertex j or the edge k, 0 to 2.
        int index = 0;
    };

    // The smoothed normal of a vertex or edge contact is formed only once it is needed (by
    // a face blended into it, or at the end), not for each contact that an earlier one
    // found later then replaces: the triangle of the contact and its feature; none when
    // the normal is written.
    const Triangle* pendingTriangle = nullptr;
    Feature pendingFeature;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The time step

void PhysicsEngine::step(Ball& ball, const std::vector<Patch>& patches, double dt) {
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
        const float tMin = earliestContact(pStart, pEnd, r, patches, nBest);
        const bool contact = tMin < noContact;

        // A slow ball that touches the terrain is at rest: drop it anew. The speed is
        // the one at the start of this pass, before gravity acts.
        if (contact && vStart.length() <= restSpeed) {
            respawn(ball);
            return;
        }

        // No contact: fly freely to the end of the time.
        if (!contact) {
            ball.position = pEnd;
            ball.velocity = vEnd;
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
    const int a = std::rand() % spread - respawnRange;
    const int b = std::rand() % spread - respawnRange;
    ball.position = Vector3(static_cast<float>(b), respawnHeight, static_cast<float>(a));
    ball.velocity = Vector3(0.0f, 0.0f, 0.0f);
    ++stats.respawns;
}

// ---------------------------------------------------------------------------------------
// The collision search

float PhysicsEngine::earliestContact(Vector3 start, Vector3 end, float radius,
                                     const std::vector<Patch>& patches, Vector3& normal) {
    float tMin = noContact;
    Vector3 nBest(0.0f, 1.0f, 0.0f);
    Vector3 n(0.0f, 1.0f, 0.0f);
    if (const TriangleIndex* index = indexFor(patches)) {
        tMin = searchIndex(*index, patches.data(), start, end, radius, n, nBest);
    } else {
        for (const Patch& patch : patches) {
            const float t = sweepPatch(start, end, radius, patch, n);
            if (t < tMin) {
                tMin = t;
                nBest = n;
            }
        }
    }
    normal = nBest;
    return tMin;
}

void PhysicsEngine::earliestContacts(const std::vector<Sweep>& sweeps,
                                     const std::vector<Patch>& patches,
                                     std::vector<SweepAnswer>& answers) {
    // Each search depends on its own sweep alone, so that the order changes no answer.
    const auto answer = [&](const Sweep& sweep, SweepAnswer& found) {
        const std::uint64_t testedBefore = stats.trianglesTested;
        found.t = earliestContact(sweep.start, sweep.end, sweep.radius, patches, found.normal);
        found.trianglesTested = stats.trianglesTested - testedBefore;
    };
    const std::vector<std::size_t> order = sweepOrder(sweeps, patches);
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
    std::vector<std::size_t> order(sweeps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const TriangleIndex* const searched = indexFor(patches);
    if (searched == nullptr || sweeps.size() < 2 || !searched->outgrowsCache()) {
        return order;
    }
    const TriangleIndex& index = *searched;
    // By the cell of the grid under each sweep's midpoint, along a curve that keeps
    // neighbouring cells close; the sweeps of one cell in the order given. Two stable
    // counting passes over the key's halves, the low half first (a radix sort), which
    // cost less than comparisons of keys at random.
    constexpr int halfBits = CollisionGrid::localityKeyBits / 2;
    constexpr std::uint32_t halfMask = (std::uint32_t{1} << halfBits) - 1;
    std::vector<std::uint32_t> keys(sweeps.size());
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        keys[i] = index.grid().localityKey(sweeps[i].start, sweeps[i].end);
    }
    std::vector<std::size_t> sorted(sweeps.size());
    std::vector<std::size_t> firstOfDigit(std::size_t{1} << halfBits);
    for (const int shift : {0, halfBits}) {
        std::fill(firstOfDigit.begin(), firstOfDigit.end(), std::size_t{0});
        for (const std::uint32_t key : keys) {
            ++firstOfDigit[key >> shift & halfMask];
        }
        std::exclusive_scan(firstOfDigit.begin(), firstOfDigit.end(), firstOfDigit.begin(),
                            std::size_t{0});
        for (const std::size_t i : order) {
            sorted[firstOfDigit[keys[i] >> shift & halfMask]++] = i;
        }
        order.swap(sorted);
    }
    return order;
}

bool PhysicsEngine::ordersSweeps(const std::vector<Patch>& patches) {
    const TriangleIndex* const index = indexFor(patches);
    return index != nullptr && index->outgrowsCache();
}

void PhysicsEngine::searchWith(const std::shared_ptr<const TriangleIndex>& index) {
    handedIndex = index;
    handedIndexData = index.get();
}

const TriangleIndex* PhysicsEngine::indexFor(const std::vector<Patch>& patches) const {
    // (expired() only reads the count of the index's owners, which the threads that search
    // at once do not change.)
    if (bruteForce || handedIndexData == nullptr || handedIndex.expired() ||
        !handedIndexData->builtFor(patches)) {
        return nullptr;
    }
    return handedIndexData;
}

float PhysicsEngine::sweepPatch(Vector3 start, Vector3 end, float radius, const Patch& patch,
                                Vector3& normal) {
    // Cheap rejection first: a box beyond the end of the segment cannot be reached.
    if (!patch.boxReachable(start, end, radius, tolerance)) {
        ++stats.patchesRejectedByBox;
        return noContact;
    }

    // Every test of every triangle, in list order.
    PatchSearch search{sweptBall(start, end, radius), tolerance, normal};
    for (int i = 0; i < patch.triangleCount(); ++i) {
        const Triangle& triangle = *patch.getTriangle(i);
        // A degenerate triangle has no plane, frames or normal to bounce off.
        if (triangle.isDegenerate()) {
            continue;
        }
        ++stats.trianglesTested;
        const TriangleRecord data = TriangleRecord::of(triangle);
        TriangleTimes times;
        search.evaluateVertices(data, times);
        search.evaluateFaceAndEdges(data, times);
        search.combine(triangle, times);
    }
    search.finish();
    return search.tBest;
}

namespace {

// Candidates this many or fewer are all tested, in list order, without ordering them by
// their bounds: the bounds of so few leave few untested (one in twenty-five on drops of a
// few units onto the default terrain), and ordering them costs more than those tests.
constexpr std::size_t fewCandidates = 4;

// The earliest contact over the candidates: every one is tested, in list order, and its
// times are taken into its patch's search as soon as they are found, patch by patch, as
// the plain scan takes them (patchEnds holds the end of each patch that has candidates, in
// list order). Across patches only a strictly earlier time replaces the best, so the first
// patch wins ties. featureReach, for a short segment, leaves out the vertices and edges
// that the grid shows out of reach (they report no contact); without it all tests run.
float searchInListOrder(const std::vector<CollisionGrid::Candidate>& candidates,
                        const std::vector<std::int32_t>& patchEnds, const TriangleIndex& index,
                        const SweptBall& ball, float tolerance,
                        const CollisionGrid::FeatureReach* featureReach, Vector3& n, Vector3& nBest,
                        PhysicsStats& stats) {
    float tMin = noContact;
    std::size_t c = 0;
    for (const std::int32_t patchEnd : patchEnds) {
        PatchSearch search{ball, tolerance, n};
        for (; c < candidates.size() && candidates[c].index < patchEnd; ++c) {
            ++stats.trianglesTested;
            const CollisionGrid::Candidate& candidate = candidates[c];
            const TriangleRecord& data = index.record(candidate.index);
            // The vertices and edges that the grid shows out of reach report no contact; a
            // triangle visited by every query has no measured frames, and all its tests run.
            const CollisionGrid::FeatureReach* reach =
                candidate.visitedByEveryQuery ? nullptr : featureReach;
            TriangleTimes found;
            search.evaluateVertices(data, found, reach);
            search.evaluateFaceAndEdges(data, found, reach);
            // A triangle with no time below 1 changes nothing.
            if (earliestTime(found) < noContact) {
                search.combine(*data.triangle, found);
            }
        }
        // Only the winner's normal is formed (as in searchIndex).
        if (search.tBest < tMin) {
            search.finish();
            tMin = search.tBest;
            nBest = n;
        }
    }
    return tMin;
}

}  // namespace

float PhysicsEngine::searchIndex(const TriangleIndex& index, const Patch* patches, Vector3 start,
                                 Vector3 end, float radius, Vector3& n, Vector3& nBest) {
    // The grid lists, in the order of the plain scan, every triangle that the ball can
    // touch; each triangle it leaves out would return 1 from all seven tests and so change
    // nothing (physics/CollisionGrid.cpp says why). Each comes with a time before which its
    // tests report no contact.
    CollisionGrid::FeatureReach featureReach;
    index.grid().candidates(start, end, radius, tolerance, candidates, featureReach);

    // Ask for the data of every candidate now, so that the memory fetches overlap instead
    // of each test waiting for its own: on a large terrain they are what a query waits on.
    for (const CollisionGrid::Candidate& c : candidates) {
        prefetch(index.recordAddress(c.index), TriangleIndex::recordSize());
        prefetch(index.triangleAddress(c.index), TriangleIndex::triangleSize());
    }

    // The plain scan tests no triangle of a patch whose box the ball cannot reach, and none
    // that is degenerate: neither do we. Only a triangle that every query visits can be
    // degenerate, so only its record is read here. The end of each patch that keeps a
    // candidate is noted, so that the searches below need not look the patches up again.
    std::size_t kept = 0;
    patchEnds.clear();
    std::int32_t patch = -1;
    std::int32_t patchEnd = 0;
    bool reachable = false;
    for (const CollisionGrid::Candidate& c : candidates) {
        if (c.index >= patchEnd) {
            patch = index.patchOf(c.index);
            patchEnd = index.patchEnd(patch);
            reachable = patches[patch].boxReachable(start, end, radius, tolerance);
            stats.patchesRejectedByBox += reachable ? 0 : 1;
        }
        assert(c.visitedByEveryQuery || !index.record(c.index).degenerate);
        if (reachable && !(c.visitedByEveryQuery && index.record(c.index).degenerate)) {
            candidates[kept++] = c;
            if (patchEnds.empty() || patchEnds.back() != patchEnd) {
                patchEnds.push_back(patchEnd);
            }
        }
    }
    candidates.resize(kept);
    if (candidates.empty()) {
        return noContact;
    }

    // A short segment's bounds are all 0, and the bounds of a few candidates leave little
    // untested: both are tested whole, in list order, as the plain scan tests them (which
    // the order of the bounds below only saves time on). Only a short segment's box is
    // small enough for the grid's reaches of vertices and edges to leave some out.
    SweptBall ball = sweptBall(start, end, radius);
    if (featureReach.shortSegment || candidates.size() <= fewCandidates) {
        return searchInListOrder(candidates, patchEnds, index, ball, tolerance,
                                 featureReach.shortSegment ? &featureReach : nullptr, n, nBest,
                                 stats);
    }

    // The triangles are tested in the order of their bounds, earliest first, and only until
    // the rest cannot matter; then the times found are taken patch by patch in list order,
    // as the plain scan takes them, the tests not run counting as 1. Why the rest cannot
    // matter: let B be the earliest bound of the triangles not tested, so that every time
    // their tests would report is at least B. As long as no time found lies in
    // [B - 3 tol, B), a test not run can only change a patch's search while its best time
    // is at least B - 1.5 tol (a blend needs a time within tol of the best, a replacement
    // an earlier one), and the first time found below B - 3 tol replaces the best alike
    // with and without it. So a patch's result is the same when it ends below B - 1.5 tol,
    // and one that ends at B - 1.5 tol or later, with or without the rest, ends at
    // B - 2 tol or later. Once B is 4 tol beyond the earliest time found, the patch that
    // found it ends less than tol after it, below B - 3 tol: it, or an earlier patch with
    // a result as early, wins as it would with every test run.
    const PatchSearch probe{ball, tolerance, n};
    const double tol = std::fabs(static_cast<double>(tolerance));
    order.clear();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        order.push_back(c);
    }
    if (order.size() > 1) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return candidates[a].bound < candidates[b].bound;
        });
    }
    times.resize(candidates.size());
    earliestOf.assign(candidates.size(), noContact);
    foundTimes.clear();
    float earliestFound = noContact;
    std::size_t run = 0;
    for (; run < order.size(); ++run) {
        const std::size_t c = order[run];
        const double bound = candidates[c].bound;
        if (bound >= static_cast<double>(earliestFound) + 4.0 * tol &&
            std::none_of(foundTimes.begin(), foundTimes.end(), [&](float t) {
                return static_cast<double>(t) >= bound - 3.0 * tol &&
                       static_cast<double>(t) < bound;
            })) {
            break;
        }
        ++stats.trianglesTested;
        const TriangleRecord& data = index.record(candidates[c].index);
        TriangleTimes& found = times[c];
        found = TriangleTimes{};
        // (The grid's reaches of vertices and edges are worth asking only for a short
        // segment, whose box is small enough to leave some out.)
        probe.evaluateVertices(data, found);
        probe.evaluateFaceAndEdges(data, found);
        // Only contacts are kept: a time of 1 changes no search.
        for (const float t : {found.face, found.vertex[0], found.vertex[1], found.vertex[2],
                              found.edge[0], found.edge[1], found.edge[2]}) {
            if (t < noContact) {
                foundTimes.push_back(t);
                earliestOf[c] = std::min(earliestOf[c], t);
            }
        }
        earliestFound = std::min(earliestFound, earliestOf[c]);
    }
    stats.trianglesSkippedByBound += order.size() - run;

    // No contact anywhere: every patch's search ends at 1.
    if (earliestFound == noContact) {
        return noContact;
    }

    // The times found, patch by patch in list order; a triangle with none below 1 changes
    // nothing, and a patch whose search ends at 1 leaves the normal as it was. Across
    // patches only a strictly earlier time replaces the best, so the first patch wins ties.
    float tMin = noContact;
    std::size_t c = 0;
    for (const std::int32_t groupEnd : patchEnds) {
        PatchSearch search{ball, tolerance, n};
        for (; c < candidates.size() && candidates[c].index < groupEnd; ++c) {
            if (earliestOf[c] < noContact) {
                search.combine(*index.record(candidates[c].index).triangle, times[c]);
            }
        }
        // Only the winner's normal is formed: a patch that does not win leaves n to the
        // next one, whose search reads it only after writing it (a blend needs a contact).
        if (search.tBest < tMin) {
            search.finish();
            tMin = search.tBest;
            nBest = n;
        }
    }
    return tMin;
}

void PatchSearch::evaluateVertices(const TriangleRecord& data, TriangleTimes& times,
                                   const CollisionGrid::FeatureReach* reach) const {
    const float approach = dot(ball.displacement, pointOf(data.triangle->getNormal()));
    for (int j = 0; j < 3; ++j) {
        if (reach == nullptr || reach->mayTouchVertex(data.vertex[j])) {
            times.vertex[j] = vertexTime(ball, pointOf(data.vertex[j]), approach);
        }
    }
}

void PatchSearch::evaluateFaceAndEdges(const TriangleRecord& data, TriangleTimes& times,
                                       const CollisionGrid::FeatureReach* reach) const {
    const Triangle& triangle = *data.triangle;
    const Point n = pointOf(triangle.getNormal());
    const float approach = dot(ball.displacement, n);
    // Every test needs the ball to move against the normal, or along the face: a ball that
    // moves away from the face gets 1 from all of them.
    if (approach > 0.0f) {
        return;
    }
    // A sliver too thin for its face to be placed in its frame has none; its edges and
    // vertices stand for it. An edge that its frame cannot place has no test either.
    if (triangle.hasUsableFace()) {
        times.face = faceTime(ball, pointOf(data.vertex[0]), n, approach,
                              triangle.getAffineFrame(0), StandardShape::of(triangle), tolerance);
    }
    for (int k = 0; k < 3; ++k) {
        const bool inReach =
            reach == nullptr || reach->mayTouchEdge(data.vertex[Triangle::edgeStartVertex[k]],
                                                    data.vertex[Triangle::edgeEndVertex[k]]);
        if (triangle.hasUsableEdge(k) && inReach) {
            times.edge[k] =
                edgeTime(ball, pointOf(data.vertex[Triangle::edgeStartVertex[k]]),
                         triangle.getEdgeLength(k), triangle.getAffineFrame(k), approach);
        }
    }
}

void PatchSearch::combine(const Triangle& triangle, const TriangleTimes& times) {
    // Face. A face touched at the same moment as the best contact so far is blended
    // into the current normal; only a face that is touched at all takes part.
    const auto faceNormal = [&triangle] { return triangle.getNormal(); };
    const float tf = times.face;
    const bool touched = tf < noContact;
    if (touched && tBest != noContact && std::fabs(tf - tBest) < tolerance) {
        finish();
        Vector3 blended = normal + faceNormal();
        blended.normalize();
        // Normals that cancel have no direction: keep the current one.
        if (blended.isFinite()) {
            normal = blended;
        }
    } else if (tf < tBest) {
        tBest = tf;
        normal = faceNormal();
        pendingTriangle = nullptr;
    }

    // Vertices, then edges: the smoothed normal there, only when strictly earlier.
    for (int j = 0; j < 3; ++j) {
        if (times.vertex[j] < tBest) {
            tBest = times.vertex[j];
            pendingTriangle = &triangle;
            pendingFeature = {Feature::Kind::vertex, j};
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (times.edge[k] < tBest) {
            tBest = times.edge[k];
            pendingTriangle = &triangle;
            pendingFeature = {Feature::Kind::edge, k};
        }
    }
}

void PatchSearch::finish() {
    if (pendingTriangle == nullptr) {
        return;
    }
    const Triangle& t = *pendingTriangle;
    if (pendingFeature.kind == Feature::Kind::vertex) {
        normal = t.vertexNormal(ball.direction, *t.getVertex(pendingFeature.index));
    } else {
        const int k = pendingFeature.index;
        normal = t.edgeNormal(ball.direction, *t.getVertex(Triangle::edgeStartVertex[k]),
                              *t.getVertex(Triangle::edgeEndVertex[k]));
    }
    pendingTriangle = nullptr;
}

// ---------------------------------------------------------------------------------------
// The contact tests
//
// Each test is one function on plain floats below, which the collision search calls with
// the data of a triangle, and which the engine's public tests call with their arguments.
// Every early return of a test gives 1, so the order of its checks does not matter; the
// approach condition, the same dot product of the displacement and the normal in all
// seven, is computed once per triangle by the search and passed in.

float PhysicsEngine::earliestRoot(float a, float b, float c) const {
    return earliestRootOf(a, b, c);
}

float PhysicsEngine::faceTest(Vector3 p0, Vector3 p1, float radius, const Triangle& triangle,
                              Vector3 normal) const {
    const SweptBall ball = sweptBall(p0, p1, radius);
    const Point n = pointOf(normal);
    return faceTime(ball, pointOf(*triangle.getVertex(0)), n, dot(ball.displacement, n),
                    triangle.getAffineFrame(0), StandardShape::of(triangle), tolerance);
}

float PhysicsEngine::edgeTest(Vector3 p0, Vector3 p1, float radius, Vector3 edgeStart,
                              Vector3 edgeEnd, const Matrix4* frame, Vector3 normal) const {
    const SweptBall ball = sweptBall(p0, p1, radius);
    return edgeTime(ball, pointOf(edgeStart), edgeEnd.x, AffineMatrix::of(*frame),
                    dot(ball.displacement, pointOf(normal)));
}

float PhysicsEngine::vertexTest(Vector3 p0, Vector3 p1, float radius, Vector3 vertex,
                                Vector3 normal) const {
    const SweptBall ball = sweptBall(p0, p1, radius);
    return vertexTime(ball, pointOf(vertex), dot(ball.displacement, pointOf(normal)));
}

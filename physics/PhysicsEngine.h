#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vector3.h"
#include "physics/DropGenerator.h"
#include "physics/PhysicsStats.h"
#include "physics/Sweep.h"
#include "physics/TerrainBounds.h"
#include "physics/TriangleSearch.h"

class Ball;
class Patch;
class TriangleIndex;
class Triangle;
struct Matrix4;

// Moves the ball: the time step with bounce and respawn, the search for the earliest
// contact (by the index it is handed, TriangleSearch, or the plain scan of every patch),
// and the face, edge and vertex contact tests (ContactTimes.h). Times of impact are
// fractions t of the segment that the ball's centre covers in one step; 1 means none.
class PhysicsEngine {
  public:
    // Seeds the engine's own generator of drops from the process's millisecond clock.
    PhysicsEngine();
    // Seeds it with the given seed: the drops that follow are those of the C library's
    // rand() after srand(seed). Copies of an engine carry on the same sequence each.
    explicit PhysicsEngine(unsigned dropSeed);
    // Starts the drops anew from seed, as the constructor does.
    void seedDrops(unsigned seed) { drops.reseed(seed); }

    // Advances the ball by dt seconds: free flight, or bounces off the earliest contact
    // and carries on with the rest of the time, or drops a resting ball anew. A ball
    // still in contact after bounceBound bounces in one call is stuck and dropped anew, and
    // so is one that after its free flight can never meet a triangle again (TerrainBounds).
    void step(Ball& ball, const std::vector<Patch>& patches, double dt);

    // Earliest contact of the swept ball with a triangle of the patch; writes the contact
    // normal when the result is below 1 and leaves it unchanged otherwise. The plain scan:
    // the box test, then all seven contact tests of every triangle, in list order.
    float sweepPatch(Vector3 start, Vector3 end, float radius, const Patch& patch, Vector3& normal);

    // The earliest contact over all patches, as step searches for it: tMin starts at 1 and
    // nBest at (0, 1, 0), one scratch normal serves every patch, and only a strictly
    // earlier time replaces the best, so the first patch wins ties. Writes nBest. The list
    // whose index the engine was handed is searched by it, any other by sweepPatch on
    // every patch: the same bits.
    float earliestContact(Vector3 start, Vector3 end, float radius,
                          const std::vector<Patch>& patches, Vector3& normal);

    // The earliest contact of each sweep as earliestContact gives it, answers[i] for
    // sweeps[i], found in the order of sweepOrder: the same bits as asking for each one in
    // turn, in less time when many sweeps meet the same triangles.
    void earliestContacts(const std::vector<Sweep>& sweeps, const std::vector<Patch>& patches,
                          std::vector<SweepAnswer>& answers);
    // The order in which earliestContacts searches for the sweeps: by where they pass, so
    // that sweeps near one another come one after another and find the data of the
    // triangles near them in the cache instead of in memory (on a large terrain, a random
    // order reads most of it from memory). As given with brute force on, without a handed
    // index for the list, on an index that fits the cache, and for fewer than two sweeps.
    std::vector<std::size_t> sweepOrder(const std::vector<Sweep>& sweeps,
                                        const std::vector<Patch>& patches);
    // Whether sweepOrder puts sweeps in an order of its own on this patch list (a terrain
    // whose search data outgrows the cache): then earliestContacts gains from being given
    // many sweeps at once, since more of them pass near one another.
    bool ordersSweeps(const std::vector<Patch>& patches);

    // Bytes of the search's data (TriangleIndex::searchBytes) that a processor's cache
    // keeps well enough from one query to the next that queries in a random order cost
    // little more than in an order by place. The machine we measure on keeps about 4 MiB
    // of an array read at random (its processor names 32 MiB, shared with other machines);
    // between 4 and 8 MiB of records and frames, taking the sweeps by place still made long
    // sweeps 10 to 20 % faster but short ones up to 9 % slower, and from 8 MiB on both
    // faster (short ones 15 to 25 % at 14 MiB).
    static constexpr std::size_t defaultCachedSearchBytes = std::size_t{8} << 20;
    // The bytes beyond which an index outgrows the cache, and sweeps are ordered by place
    // (ordersSweeps); defaultCachedSearchBytes unless set. It changes the order in which a
    // batch is searched, never an answer. Copies of the engine take it with them.
    void setCachedSearchBytes(std::size_t bytes) { cachedSearchBytes = bytes; }
    std::size_t getCachedSearchBytes() const { return cachedSearchBytes; }

    // Hands the engine the index of a patch list, which its owner (the terrain) builds and
    // builds anew whenever it changes the list: from then on that list is searched by it,
    // as long as the owner keeps it. The engine does not keep it alive between calls, but
    // each call that searches holds it from its start to its end, so that an owner that
    // lets it go meanwhile leaves the search its index; copies of the engine share it, and
    // may search from threads of their own (nothing they share changes).
    void searchWith(const std::shared_ptr<const TriangleIndex>& index);

    // With brute force on, earliestContact asks every patch with sweepPatch, even the list
    // of the index it was handed, instead of running only the tests that the index's
    // collision grid, its bounds and its reaches leave. The results are the same bit for
    // bit; only the time differs.
    void setBruteForce(bool on) { bruteForce = on; }
    bool isBruteForce() const { return bruteForce; }

    // The earliest root in [0, 1] of a t^2 + b t + c, or 1; never an exit root: a start
    // inside or on the surface (c <= 0) gives 0 when moving inward (b < 0), else 1.
    float earliestRoot(float a, float b, float c) const;
    // When the ball from p0 to p1 first touches the face from the side of its normal,
    // with the point of contact inside the triangle. A centre that starts on that side
    // closer than the radius and moves toward the plane touches it now (0).
    float faceTest(Vector3 p0, Vector3 p1, float radius, const Triangle& triangle,
                   Vector3 normal) const;
    // When the ball first touches the edge that frame lays from the origin to edgeEnd;
    // edgeStart is the edge's first vertex (in world coordinates), which the frame carries
    // to the origin: the ball's offsets from it go into the frame, not its positions.
    float edgeTest(Vector3 p0, Vector3 p1, float radius, Vector3 edgeStart, Vector3 edgeEnd,
                   const Matrix4* frame, Vector3 normal) const;
    // When the ball first touches the vertex.
    float vertexTest(Vector3 p0, Vector3 p1, float radius, Vector3 vertex, Vector3 normal) const;

    Vector3 getGravity() const { return gravity; }
    float getRestSpeed() const { return restSpeed; }
    // The inside margin (world units); the blend window (fraction of a step) has the same
    // value.
    float getTolerance() const { return insideMargin; }

    const PhysicsStats& getStats() const { return stats; }
    void resetStats() { stats = PhysicsStats{}; }

  private:
    // The index handed for this very list, held for as long as the caller keeps the
    // result, if its owner still keeps it and brute force is off; else null.
    std::shared_ptr<const TriangleIndex> indexFor(const std::vector<Patch>& patches) const;
    // earliestContact with the index that the caller holds (null: the plain scan).
    float earliestContactBy(const TriangleIndex* index, Vector3 start, Vector3 end, float radius,
                            const std::vector<Patch>& patches, Vector3& normal);
    // sweepOrder by the index that the caller holds (null: the sweeps' own order).
    std::vector<std::size_t> orderOfSweeps(const TriangleIndex* index,
                                           const std::vector<Sweep>& sweeps) const;
    // Whether the index that the caller holds (null: none) outgrows the cache.
    bool outgrowsCache(const TriangleIndex* index) const;
    // The box of the patches: the index's copy when there is one, else walked anew.
    static TerrainBounds boundsOf(const TriangleIndex* index, const std::vector<Patch>& patches);
    // Drops the ball anew from a random whole-numbered point respawnHeight up, at rest.
    void respawn(Ball& ball);

    Vector3 gravity;
    float restSpeed;
    float insideMargin;
    float blendWindow;
    PhysicsStats stats;
    bool bruteForce = false;
    std::size_t cachedSearchBytes = defaultCachedSearchBytes;
    // The search by the handed index, with its working storage (kept between calls).
    TriangleSearch search;
    // The index handed by searchWith, owned by the list's owner: expired once it lets it go.
    std::weak_ptr<const TriangleIndex> handedIndex;
    // Where the balls are dropped anew.
    DropGenerator drops;
};

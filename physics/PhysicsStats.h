#pragma once

#include <algorithm>
#include <cstdint>

// Counts kept by the engine for the simulator's summary; they never change a result.
struct PhysicsStats {
    // Bounces resolved, over all steps.
    std::uint64_t bounces = 0;
    // Times the ball was dropped anew: at rest, at the bounce bound, after a flight beyond
    // the range of floats, or when it can never meet the terrain again.
    std::uint64_t respawns = 0;
    // Those of the respawns that the bounce bound forced (the ball was stuck in contact).
    std::uint64_t bounceBoundHits = 0;
    // Those of the respawns forced by a free flight that left the range of floats.
    std::uint64_t nonFiniteRespawns = 0;
    // Those of the respawns of a ball that can never meet the terrain again: below its
    // lowest point, or beside it and moving away.
    std::uint64_t lostRespawns = 0;
    // Most bounces resolved within one call of step.
    std::uint64_t longestBounceChain = 0;
    // Triangles run through the contact tests (degenerate ones are not).
    std::uint64_t trianglesTested = 0;
    // Patches that the sweep skipped because the ball cannot reach their box.
    std::uint64_t patchesRejectedByBox = 0;
    // Triangles of the collision grid's list whose tests the sweep skipped: their bound
    // shows that they cannot report a contact early enough to matter.
    std::uint64_t trianglesSkippedByBound = 0;
    // Pieces of long segments walked through the grid one after another, from the start:
    // the pieces beyond a contact are never walked.
    std::uint64_t piecesWalked = 0;

    // Takes in the counts of another engine's searches: the sums, and the longer chain.
    void add(const PhysicsStats& other) {
        bounces += other.bounces;
        respawns += other.respawns;
        bounceBoundHits += other.bounceBoundHits;
        nonFiniteRespawns += other.nonFiniteRespawns;
        lostRespawns += other.lostRespawns;
        longestBounceChain = std::max(longestBounceChain, other.longestBounceChain);
        trianglesTested += other.trianglesTested;
        patchesRejectedByBox += other.patchesRejectedByBox;
        trianglesSkippedByBound += other.trianglesSkippedByBound;
        piecesWalked += other.piecesWalked;
    }
};

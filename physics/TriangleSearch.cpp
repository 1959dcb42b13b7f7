#include "physics/TriangleSearch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "geometry/Triangle.h"
#include "physics/EarliestOverPatches.h"
#include "physics/PatchContact.h"
#include "physics/PhysicsStats.h"
#include "physics/Prefetch.h"
#include "physics/TriangleIndex.h"
#include "physics/TriangleRecord.h"
#include "physics/TriangleTests.h"
#include "world/Patch.h"

// Why the search gives the plain scan's bits, invariant by invariant:
// docs/collision-search.md.

namespace {

// Candidates this many or fewer are all tested, in list order, without ordering them by
// their bounds: the bounds of so few leave few untested (one in twenty-five on drops of a
// few units onto the default terrain), and ordering them costs more than those tests.
constexpr std::size_t fewCandidates = 4;

}  // namespace

float TriangleSearch::earliestContact(const TriangleIndex& index, const Patch* patches,
                                      Vector3 start, Vector3 end, float radius, float insideMargin,
                                      float blendWindow, Vector3& n, Vector3& nBest,
                                      PhysicsStats& stats) {
    // The grid lists, in the order of the plain scan, every triangle that the ball can
    // touch; each triangle it leaves out would return 1 from all seven tests and so change
    // nothing (docs/collision-search.md, I2 to I5). Each comes with a time before which its
    // tests report no contact (I8).
    FeatureReach featureReach;
    const CollisionGrid& grid = index.grid();
    if (grid.mayCrossManyCells(start, end)) {
        grid.candidatesByPiece(start, end, radius, insideMargin, walk, candidates, featureReach);
    } else {
        grid.candidates(start, end, radius, insideMargin, candidates, featureReach);
        walk.clear();
    }
    if (walk.pieces() > 0) {
        return inPieceOrder(index, patches, start, end, radius, insideMargin, blendWindow, n,
                            nBest, stats);
    }

    // Ask for the data of every candidate now, so that the memory fetches overlap instead
    // of each test waiting for its own: on a large terrain they are what a query waits on.
    for (const CollisionGrid::Candidate& c : candidates) {
        prefetch(index.recordAddress(c.triangle), TriangleIndex::recordSize());
        prefetch(index.triangleAddress(c.triangle), TriangleIndex::triangleSize());
    }

    // The plain scan tests no triangle of a patch whose box the ball cannot reach, and none
    // that is degenerate: neither do we. Only an unbounded triangle can be
    // degenerate, so only its record is read here. The end of each patch that keeps a
    // candidate is noted, so that the searches below need not look the patches up again.
    std::size_t kept = 0;
    patchEnds.clear();
    std::int32_t patch = -1;
    std::int32_t patchEnd = 0;
    bool reachable = false;
    for (const CollisionGrid::Candidate& c : candidates) {
        if (c.triangle >= patchEnd) {
            patch = index.patchOf(c.triangle);
            patchEnd = index.patchEnd(patch);
            reachable = patches[patch].boxReachable(start, end, radius, insideMargin);
            stats.patchesRejectedByBox += reachable ? 0 : 1;
        }
        assert(c.unbounded || !index.record(c.triangle).degenerate);
        if (reachable && !(c.unbounded && index.record(c.triangle).degenerate)) {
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
    const contact::SweptBall ball = contact::sweptBall(start, end, radius);
    if (featureReach.shortSegment || candidates.size() <= fewCandidates) {
        return inListOrder(index, ball, insideMargin, blendWindow,
                           featureReach.shortSegment ? &featureReach : nullptr, n, nBest, stats);
    }
    return inBoundOrder(index, ball, insideMargin, blendWindow, n, nBest, stats);
}

float TriangleSearch::inListOrder(const TriangleIndex& index, const contact::SweptBall& ball,
                                  float insideMargin, float blendWindow,
                                  const FeatureReach* featureReach, Vector3& n, Vector3& nBest,
                                  PhysicsStats& stats) const {
    const TriangleTests tests(ball, insideMargin);
    EarliestOverPatches earliest(n, nBest);
    std::size_t c = 0;
    for (const std::int32_t patchEnd : patchEnds) {
        PatchContact patch(ball.direction, blendWindow, n);
        for (; c < candidates.size() && candidates[c].triangle < patchEnd; ++c) {
            ++stats.trianglesTested;
            const CollisionGrid::Candidate& candidate = candidates[c];
            const TriangleRecord& data = index.record(candidate.triangle);
            // The vertices and edges that the grid shows out of reach report no contact; a
            // unbounded triangle has nothing of its frames kept, and all its tests
            // run.
            const FeatureReach* reach = candidate.unbounded ? nullptr : featureReach;
            TriangleTimes found;
            tests.evaluateVertices(data, found, reach);
            tests.evaluateFaceAndEdges(data, found, reach);
            // A triangle with no time below 1 changes nothing.
            if (contact::earliestTime(found) < noContact) {
                patch.combine(*data.triangle, found);
            }
        }
        earliest.offer(patch);
    }
    return earliest.earliest();
}

bool TriangleSearch::restCannotMatter(double nextBound, float earliestFound,
                                      const std::vector<float>& foundTimes, double tol) {
    return nextBound >= static_cast<double>(earliestFound) + 4.0 * tol &&
           std::none_of(foundTimes.begin(), foundTimes.end(), [&](float t) {
               return static_cast<double>(t) >= nextBound - 3.0 * tol &&
                      static_cast<double>(t) < nextBound;
           });
}

float TriangleSearch::inBoundOrder(const TriangleIndex& index, const contact::SweptBall& ball,
                                   float insideMargin, float blendWindow, Vector3& n,
                                   Vector3& nBest, PhysicsStats& stats) {
    // The triangles are tested in the order of their bounds, earliest first, and only until
    // the rest cannot matter: until the earliest bound B of those not tested lies 4 tol
    // beyond the earliest time found and no time found lies in [B - 3 tol, B)
    // (docs/collision-search.md, I9, says why). Then the times found are taken patch by
    // patch in list order, as the plain scan takes them, the tests not run counting as 1.
    const TriangleTests tests(ball, insideMargin);
    const double tol = std::fabs(static_cast<double>(blendWindow));
    // With no blend window the stop could leave out a time that ties the earliest (I9).
    assert(tol > 0.0);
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
        if (restCannotMatter(bound, earliestFound, foundTimes, tol)) {
            break;
        }
        ++stats.trianglesTested;
        const TriangleRecord& data = index.record(candidates[c].triangle);
        TriangleTimes& found = times[c];
        found = TriangleTimes{};
        // (The grid's reaches of vertices and edges are worth asking only for a short
        // segment, whose box is small enough to leave some out.)
        tests.evaluateVertices(data, found);
        tests.evaluateFaceAndEdges(data, found);
        earliestOf[c] = keepFoundTimes(found);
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
    EarliestOverPatches earliest(n, nBest);
    std::size_t c = 0;
    for (const std::int32_t patchEnd : patchEnds) {
        PatchContact patch(ball.direction, blendWindow, n);
        for (; c < candidates.size() && candidates[c].triangle < patchEnd; ++c) {
            if (earliestOf[c] < noContact) {
                patch.combine(*index.record(candidates[c].triangle).triangle, times[c]);
            }
        }
        earliest.offer(patch);
    }
    return earliest.earliest();
}

float TriangleSearch::inPieceOrder(const TriangleIndex& index, const Patch* patches,
                                   Vector3 start, Vector3 end, float radius, float insideMargin,
                                   float blendWindow, Vector3& n, Vector3& nBest,
                                   PhysicsStats& stats) {
    // As inBoundOrder, with the candidates listed piece by piece along the segment
    // (docs/collision-search.md, I12): the earliest bound of those not tested is the least
    // of the bounds listed and the next piece's bound, below which no triangle that a later
    // piece lists reports a time. The next piece is walked only when no listed bound lies
    // before it, and none once the rest cannot matter: the segment beyond the contact is
    // never walked.
    const contact::SweptBall ball = contact::sweptBall(start, end, radius);
    const TriangleTests tests(ball, insideMargin);
    const double tol = std::fabs(static_cast<double>(blendWindow));
    assert(tol > 0.0);

    startPatchQuestions(index.patchCount());
    // The candidates listed so far lie in candidates[0, listed); those kept (in a patch
    // the ball can reach, and not degenerate) wait in the heap pending, by bound.
    std::size_t listed = 0;
    order.clear();
    candidatePatch.clear();
    const auto byLaterBound = [&](std::size_t a, std::size_t b) {
        return candidates[a].bound > candidates[b].bound;
    };
    const auto keepListed = [&] {
        for (; listed < candidates.size(); ++listed) {
            const CollisionGrid::Candidate& c = candidates[listed];
            const std::int32_t patch = index.patchOf(c.triangle);
            const std::size_t p = static_cast<std::size_t>(patch);
            if (patchSearch[p] != searchNumber) {
                patchSearch[p] = searchNumber;
                patchReached[p] = patches[patch].boxReachable(start, end, radius, insideMargin);
                stats.patchesRejectedByBox += patchReached[p] ? 0 : 1;
            }
            candidatePatch.push_back(patch);
            assert(c.unbounded || !index.record(c.triangle).degenerate);
            if (patchReached[p] && !(c.unbounded && index.record(c.triangle).degenerate)) {
                prefetch(index.recordAddress(c.triangle), TriangleIndex::recordSize());
                prefetch(index.triangleAddress(c.triangle), TriangleIndex::triangleSize());
                order.push_back(listed);
                std::push_heap(order.begin(), order.end(), byLaterBound);
            }
        }
    };
    keepListed();

    times.clear();
    foundTimes.clear();
    tested.clear();
    float earliestFound = noContact;
    for (;;) {
        const double nextListed = order.empty() ? HUGE_VAL : candidates[order.front()].bound;
        const double nextUnlisted = walk.nextBound();
        const double nextBound = std::min(nextListed, nextUnlisted);
        if (nextBound == HUGE_VAL ||
            restCannotMatter(nextBound, earliestFound, foundTimes, tol)) {
            break;
        }
        if (nextUnlisted <= nextListed) {
            index.grid().walkPiece(walk, candidates);
            ++stats.piecesWalked;
            keepListed();
            continue;
        }
        const std::size_t c = order.front();
        std::pop_heap(order.begin(), order.end(), byLaterBound);
        order.pop_back();
        ++stats.trianglesTested;
        earliestFound = std::min(earliestFound, testCandidate(tests, index, c));
    }
    stats.trianglesSkippedByBound += order.size();

    if (earliestFound == noContact) {
        return noContact;
    }
    return combineFound(index, ball, blendWindow, n, nBest);
}

void TriangleSearch::startPatchQuestions(std::size_t patchCount) {
    if (++searchNumber == 0) {
        // After 2^32 searches the numbers come round again: none of the old ones may match.
        std::fill(patchSearch.begin(), patchSearch.end(), 0);
        searchNumber = 1;
    }
    if (patchSearch.size() < patchCount) {
        patchSearch.assign(patchCount, 0);
        patchReached.assign(patchCount, 0);
    }
}

float TriangleSearch::testCandidate(const TriangleTests& tests, const TriangleIndex& index,
                                    std::size_t c) {
    TriangleTimes found;
    tests.evaluateVertices(index.record(candidates[c].triangle), found);
    tests.evaluateFaceAndEdges(index.record(candidates[c].triangle), found);
    const float earliest = keepFoundTimes(found);
    if (earliest < noContact) {
        tested.push_back(c);
        times.push_back(found);
    }
    return earliest;
}

float TriangleSearch::combineFound(const TriangleIndex& index, const contact::SweptBall& ball,
                                   float blendWindow, Vector3& n, Vector3& nBest) {
    // The times found, patch by patch in list order, as inBoundOrder takes them.
    std::vector<std::size_t>& byList = hitOrder;
    byList.resize(tested.size());
    for (std::size_t i = 0; i < tested.size(); ++i) {
        byList[i] = i;
    }
    std::sort(byList.begin(), byList.end(), [&](std::size_t a, std::size_t b) {
        return candidates[tested[a]].triangle < candidates[tested[b]].triangle;
    });
    EarliestOverPatches earliest(n, nBest);
    std::size_t h = 0;
    while (h < byList.size()) {
        const std::int32_t patch = candidatePatch[tested[byList[h]]];
        PatchContact contact(ball.direction, blendWindow, n);
        for (; h < byList.size() && candidatePatch[tested[byList[h]]] == patch; ++h) {
            const std::size_t c = tested[byList[h]];
            contact.combine(*index.record(candidates[c].triangle).triangle, times[byList[h]]);
        }
        earliest.offer(contact);
    }
    return earliest.earliest();
}

float TriangleSearch::keepFoundTimes(const TriangleTimes& found) {
    // Only contacts are kept: a time of 1 changes no search.
    float earliest = noContact;
    for (const float t : {found.face, found.vertex[0], found.vertex[1], found.vertex[2],
                          found.edge[0], found.edge[1], found.edge[2]}) {
        if (t < noContact) {
            foundTimes.push_back(t);
            earliest = std::min(earliest, t);
        }
    }
    return earliest;
}

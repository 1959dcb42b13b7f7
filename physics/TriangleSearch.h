#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/Vector3.h"
#include "physics/CollisionGrid.h"
#include "physics/TriangleTimes.h"

class Patch;
class TriangleIndex;
class TriangleTests;
struct PhysicsStats;
namespace contact {
struct SweptBall;
}

// The collision search over every patch of a list at once, by the list's index: the
// contact tests run only on the triangles that the index's grid lists, and of those, on
// a long segment, only until the rest cannot matter (and the grid is walked no farther
// along a segment that crosses many cells than that); the times found are taken patch by
// patch in list order, as the plain scan of every patch takes them, so that the result is
// the plain scan's to the bit (docs/collision-search.md says why). Keeps its working
// storage from call to call.
class TriangleSearch {
  public:
    // The earliest contact over the patches of the index (patches is the list it was
    // built from), as the plain scan of every patch in list order finds it: n is the
    // scratch normal that every patch's search writes, nBest takes n of the patch that
    // wins. insideMargin (world units) and blendWindow (a fraction of the step) are the
    // engine's.
    float earliestContact(const TriangleIndex& index, const Patch* patches, Vector3 start,
                          Vector3 end, float radius, float insideMargin, float blendWindow,
                          Vector3& n, Vector3& nBest, PhysicsStats& stats);

    // Whether the candidates not tested yet, the earliest of whose bounds is nextBound,
    // cannot change the result, given the times found so far (earliestFound the earliest
    // of them) and the blend window tol: nextBound at least 4 tol beyond the
    // earliest, and no time found in [nextBound - 3 tol, nextBound) (docs, I9).
    static bool restCannotMatter(double nextBound, float earliestFound,
                                 const std::vector<float>& foundTimes, double tol);

  private:
    // Every candidate tested, in list order; with a feature reach (a short segment), only
    // the vertices and edges within it.
    float inListOrder(const TriangleIndex& index, const contact::SweptBall& ball,
                      float insideMargin, float blendWindow, const FeatureReach* featureReach,
                      Vector3& n, Vector3& nBest, PhysicsStats& stats) const;
    // The candidates tested in the order of their bounds until the rest cannot matter.
    float inBoundOrder(const TriangleIndex& index, const contact::SweptBall& ball,
                       float insideMargin, float blendWindow, Vector3& n, Vector3& nBest,
                       PhysicsStats& stats);

    // The candidates listed piece by piece along a long segment, tested in the order of
    // their bounds until the rest cannot matter.
    float inPieceOrder(const TriangleIndex& index, const Patch* patches, Vector3 start,
                       Vector3 end, float radius, float insideMargin, float blendWindow,
                       Vector3& n, Vector3& nBest, PhysicsStats& stats);

    // Its steps: the patches' answers of an earlier search forgotten; one candidate's
    // tests, its times kept when it has any (the earliest returned); and the times found,
    // taken patch by patch in list order.
    void startPatchQuestions(std::size_t patchCount);
    float testCandidate(const TriangleTests& tests, const TriangleIndex& index, std::size_t c);
    // Every time below 1 of one triangle's tests, added to foundTimes; the earliest of them
    // (1 for none).
    float keepFoundTimes(const TriangleTimes& found);
    float combineFound(const TriangleIndex& index, const contact::SweptBall& ball,
                       float blendWindow, Vector3& n, Vector3& nBest);

    // The walk of the search under way when it goes piece by piece.
    CollisionGrid::PieceWalk walk;
    // Per patch, the search that last asked whether the ball reaches its box, and the answer.
    std::uint32_t searchNumber = 0;
    std::vector<std::uint32_t> patchSearch;
    std::vector<std::uint8_t> patchReached;
    // Per candidate listed, its patch; the candidates tested that found a contact, in the
    // order tested, and their places in list order.
    std::vector<std::int32_t> candidatePatch;
    std::vector<std::size_t> tested;
    std::vector<std::size_t> hitOrder;

    // The grid's candidates for the search under way, and the end of each patch that has
    // candidates, in list order.
    std::vector<CollisionGrid::Candidate> candidates;
    std::vector<std::int32_t> patchEnds;
    // The candidates in the order of their bounds, the times found per candidate (read only
    // for those tested) and the earliest of them (1 for one not tested), and every time
    // found.
    std::vector<std::size_t> order;
    std::vector<TriangleTimes> times;
    std::vector<float> earliestOf;
    std::vector<float> foundTimes;
};

// The winner over several patches, searched by the index and by the plain scan: only a
// strictly earlier time replaces the best, so the first patch wins a tie; patches never
// blend with one another, even within the blend window; and the winner's normal is its
// own, whatever the patches before or after it left in the scratch normal that every
// patch writes (a face normal, or nothing where the index formed no normal for a patch
// that lost). On a long drop the index tests the candidates in the order of their bounds,
// on a short one in list order; on both it leaves out the triangles far away.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/CaseName.h"
#include "support/ContactBits.h"
#include "support/HandedIndex.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

constexpr float radius = 0.25f;
// Both drops go straight down through x = z = 0.25 and have the centre at height 0.25 at
// t = 0.375, all in exact binary fractions: the long one is 2 units (8 radii), the short
// one 0.25 (below two vertex reaches, so that the index takes list order).
struct Drop {
    const char* name;
    Vector3 start;
    Vector3 end;
    bool longDrop;
};
const Drop drops[] = {
    {"long drop", {0.25f, 1.0f, 0.25f}, {0.25f, -1.0f, 0.25f}, true},
    {"short drop", {0.25f, 0.34375f, 0.25f}, {0.25f, 0.09375f, 0.25f}, false},
};
constexpr float contactTime = 0.375f;
// Times of impact within the blend window (1e-5 of the step) of the contact time.
constexpr float withinWindow = 2.5e-6f;
// The times found round to within a few float steps of those asked for (below 1, a step
// is at most 6e-8), on the short drop a few steps of its length more.
constexpr float timeTolerance = 1e-6f;
// Unit normals from float arithmetic: a few float steps of 1.
constexpr float normalTolerance = 1e-6f;

Vector3 unit(Vector3 v) {
    v.normalize();
    return v;
}

// What one patch holds besides triangles far from every drop.
enum class Piece {
    vertex,          // a triangle hanging from a vertex under the drop, touched at 0.375
    smoothedVertex,  // the same triangle with a neighbour at that vertex: another normal
    level,           // level ground touched at 0.375
    earlierFace,     // a tilted face touched within the window before 0.375
    laterFace,       // a tilted face touched within the window after 0.375
    loserFace,       // a tilted face touched at 0.5
    floor,           // level ground of four triangles around the drop, 0.7 below the vertex
};

struct WinnerCase {
    const char* name;
    std::vector<Piece> patches;
    Piece winner;
};

std::ostream& operator<<(std::ostream& out, const WinnerCase& c) {
    return out << c.name;
}

// Each piece's triangles, its time of impact and its normal, from the geometry of the drop.
class Pieces {
  public:
    explicit Pieces(const Drop& drop) : drop(drop) {}

    Patch patchOf(Piece piece, int colour) {
        Patch patch(colour);
        for (Triangle* t : trianglesOf(piece)) {
            patch.addTriangle(t);
        }
        // Far from every drop: the index leaves these out, the plain scan tests them.
        const float x = 40.0f + 3.0f * static_cast<float>(colour);
        for (int i = 0; i < 3; ++i) {
            const float z = 3.0f * static_cast<float>(i);
            patch.addTriangle(&set.add({x, 0, z}, {x, 0, z + 1}, {x + 1, 0, z}));
        }
        return patch;
    }

    float timeOf(Piece piece) const {
        switch (piece) {
            case Piece::earlierFace:
                return contactTime - withinWindow;
            case Piece::laterFace:
                return contactTime + withinWindow;
            case Piece::loserFace:
                return 0.5f;
            default:
                return contactTime;
        }
    }

    Vector3 normalOf(Piece piece) const {
        switch (piece) {
            case Piece::vertex:
                return unit(Vector3(1, 1, 1));
            case Piece::smoothedVertex:
                return unit(unit(Vector3(1, 1, 1)) + neighbourNormal);
            case Piece::earlierFace:
                return tilted(earlierTilt);
            case Piece::laterFace:
                return tilted(laterTilt);
            case Piece::loserFace:
                return tilted(loserTilt);
            default:
                return Vector3(0, 1, 0);
        }
    }

  private:
    static constexpr float earlierTilt = 0.3f;
    static constexpr float laterTilt = -0.4f;
    static constexpr float loserTilt = 0.6f;
    static constexpr float floorDepth = 0.7f;
    // The neighbour's unit normal: (-1, 2, 0) / sqrt(5), facing the falling ball.
    const Vector3 neighbourNormal = unit(Vector3(-1, 2, 0));

    static Vector3 tilted(float nx) { return Vector3(nx, std::sqrt(1.0f - nx * nx), 0.0f); }

    // The centre of the ball at time t.
    Vector3 centreAt(float t) const { return drop.start + t * (drop.end - drop.start); }

    // A large triangle in the plane of unit normal tilted(nx) that the ball touches at t;
    // its vertices and edges lie far from the drop.
    Triangle* planeTouchedAt(float t, float nx) {
        const Vector3 n = tilted(nx);
        const Vector3 c = centreAt(t);
        const float y0 = c.y - radius / n.y;
        const auto height = [&](float x) { return y0 - n.x / n.y * (x - c.x); };
        return &set.add({-2.0f, height(-2.0f), -2.0f}, {-2.0f, height(-2.0f), 4.0f},
                        {4.0f, height(4.0f), -2.0f});
    }

    std::vector<Triangle*> trianglesOf(Piece piece) {
        const Vector3 p = centreAt(contactTime) - Vector3(0, radius, 0);
        switch (piece) {
            case Piece::vertex:
                return {&set.add(p, p + Vector3(0, -2, 2), p + Vector3(2, -2, 0))};
            case Piece::smoothedVertex: {
                Triangle& hanging = set.add(p, p + Vector3(0, -2, 2), p + Vector3(2, -2, 0));
                // Below the vertex and beside the drop: touched by nothing, only its normal
                // counts at the shared vertex.
                Triangle& neighbour = set.add(p, p + Vector3(-2, -1, -1), p + Vector3(-2, -1, 1));
                hanging.addNeighbour(&neighbour);
                return {&hanging};
            }
            case Piece::level:
                return {planeTouchedAt(contactTime, 0.0f)};
            case Piece::earlierFace:
                return {planeTouchedAt(timeOf(piece), earlierTilt)};
            case Piece::laterFace:
                return {planeTouchedAt(timeOf(piece), laterTilt)};
            case Piece::loserFace:
                return {planeTouchedAt(timeOf(piece), loserTilt)};
            case Piece::floor: {
                const float y = p.y - floorDepth;
                const Vector3 o(p.x, y, p.z);
                const Vector3 corners[] = {o + Vector3(-1, 0, -1), o + Vector3(-1, 0, 1),
                                           o + Vector3(1, 0, 1), o + Vector3(1, 0, -1)};
                std::vector<Triangle*> fan;
                for (int k = 0; k < 4; ++k) {
                    fan.push_back(&set.add(o, corners[k], corners[(k + 1) % 4]));
                }
                return fan;
            }
        }
        return {};
    }

    Drop drop;
    TriangleSet set;
};

class WinningPatch : public testing::TestWithParam<WinnerCase> {};

TEST_P(WinningPatch, GivesItsOwnTimeAndNormalByTheIndexAsByThePlainScan) {
    const WinnerCase& c = GetParam();
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        Pieces pieces(drop);
        std::vector<Patch> patches;
        for (const Piece piece : c.patches) {
            patches.push_back(pieces.patchOf(piece, static_cast<int>(patches.size())));
        }
        PhysicsEngine fast;
        const auto index = handIndex(fast, patches);
        PhysicsEngine plain;
        plain.setBruteForce(true);

        Vector3 nFast;
        Vector3 nPlain;
        const float tFast = fast.earliestContact(drop.start, drop.end, radius, patches, nFast);
        const float tPlain = plain.earliestContact(drop.start, drop.end, radius, patches, nPlain);
        EXPECT_TRUE(sameBits(tFast, nFast, tPlain, nPlain))
            << tFast << " (" << nFast << ") by the index against the plain scan's " << tPlain
            << " (" << nPlain << ")";

        // The winner's time and its own normal, from the geometry.
        EXPECT_NEAR(tFast, pieces.timeOf(c.winner), timeTolerance);
        const Vector3 expected = pieces.normalOf(c.winner);
        EXPECT_NEAR(nFast.x, expected.x, normalTolerance) << nFast << " against " << expected;
        EXPECT_NEAR(nFast.y, expected.y, normalTolerance) << nFast << " against " << expected;
        EXPECT_NEAR(nFast.z, expected.z, normalTolerance) << nFast << " against " << expected;

        // The index searched: the far triangles untested, and on the long drop the floor
        // left out by its bounds (in list order no triangle is).
        EXPECT_LT(fast.getStats().trianglesTested, plain.getStats().trianglesTested);
        if (drop.longDrop) {
            EXPECT_GT(fast.getStats().trianglesSkippedByBound, 0u);
        } else {
            EXPECT_EQ(fast.getStats().trianglesSkippedByBound, 0u);
        }
    }
}

using P = Piece;
INSTANTIATE_TEST_SUITE_P(
    Cases, WinningPatch,
    testing::Values(
        WinnerCase{"a vertex after losing faces", {P::loserFace, P::floor, P::vertex}, P::vertex},
        WinnerCase{"a vertex before losing faces", {P::vertex, P::loserFace, P::floor}, P::vertex},
        WinnerCase{"tied vertices: the first wins",
                   {P::loserFace, P::smoothedVertex, P::vertex, P::floor},
                   P::smoothedVertex},
        WinnerCase{"tied vertices the other way round",
                   {P::floor, P::vertex, P::smoothedVertex, P::loserFace},
                   P::vertex},
        WinnerCase{"a face tied with a vertex after it is not blended",
                   {P::level, P::smoothedVertex, P::floor},
                   P::level},
        WinnerCase{"a vertex tied with a face after it is not blended",
                   {P::smoothedVertex, P::level, P::floor},
                   P::smoothedVertex},
        WinnerCase{"a face earlier within the window in a later patch replaces",
                   {P::floor, P::smoothedVertex, P::earlierFace},
                   P::earlierFace},
        WinnerCase{"a face later within the window in an earlier patch loses",
                   {P::laterFace, P::floor, P::smoothedVertex, P::loserFace},
                   P::smoothedVertex}),
    CaseName());

}  // namespace

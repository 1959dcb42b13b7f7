// Vertex and edge membership by exact coordinates, and the smoothed normals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "geometry/TriangleTestHelpers.h"

namespace {

// The least positive float. In place of a coordinate of 0 it is the closest possible miss, so a
// comparison with any tolerance would accept it.
const float kSmallest = std::numeric_limits<float>::denorm_min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rounding of a normalised sum of two unit normals.
constexpr float kNormalTolerance = 1e-6f;

}  // namespace

TEST(TriangleQueries, VerticesMatchExactly) {
    VertexStore store;
    const Triangle t = store.build({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
    struct Case {
        const char* what;
        Vector3 p;
        bool found;
    };
    // Matching goes by float value, not by bits: -0 equals +0 and matches, while one float step
    // above 1 does not. (1, 0, 1) takes each coordinate from some vertex, so looking up
    // coordinates separately would accept it.
    const Case cases[] = {
        {"vertex 1", {1, 0, 0}, true},
        {"vertex 2", {0, 0, 1}, true},
        {"-0 matches +0", {-0.0f, 0, -0.0f}, true},
        {"smallest float off in z", {1, 0, kSmallest}, false},
        {"next float above 1 in x", {std::nextafter(1.0f, 2.0f), 0, 0}, false},
        {"not a vertex", {1, 0, 1}, false},
        {"not-a-number", {kNaN, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.hasVertex(c.p), c.found);
    }
}

TEST(TriangleQueries, EdgesNeedBothPointsAsVertices) {
    VertexStore store;
    const Triangle t = store.build({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
    struct Case {
        const char* what;
        Vector3 a, b;
        bool found;
    };
    // The two points need not differ: each is only looked up among the vertices, so the origin
    // given twice passes.
    const Case cases[] = {
        {"an edge", {0, 0, 0}, {1, 0, 0}, true},
        {"reversed", {0, 0, 1}, {0, 0, 0}, true},
        {"second point off", {0, 0, 0}, {2, 0, 0}, false},
        {"first point off", {2, 0, 0}, {0, 0, 0}, false},
        {"the same vertex twice", {0, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.hasEdge(c.a, c.b), c.found);
    }
}

namespace {

// A triangle with the normal (0, 1, 0) and vertices (0, 0, 0), (0, 0, 1), (1, 0, 0), and
// candidate neighbours, each named by its normal and by what it shares with it.
class NeighbourSet {
  public:
    // Declared first because members are initialised in order, and the initialiser of own already
    // calls store.build().
    VertexStore store;
    Triangle own = store.build({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    // own keeps pointers to these triangles; map nodes stay put as entries are added.
    std::map<std::string, Triangle> candidates;

    NeighbourSet() {
        // All share the vertex (0, 0, 0); "edge" ones also share (1, 0, 0).
        add("up at origin", {0, 0, 0}, {0, 0, -1}, {-1, 0, 0});
        // The points of own wound the other way: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). It has (1, 0,
        // 0) too, so it also counts on that edge.
        add("down at origin", {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
        add("+x at origin", {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
        add("-x at origin", {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        add("+z on edge", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        // Faces up like own but has none of its vertices, so it must stay out of the sums.
        add("up elsewhere", {5, 0, 5}, {5, 0, 6}, {6, 0, 5});
        add("degenerate at origin", {0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    }

  private:
    void add(const std::string& name, Vector3 v0, Vector3 v1, Vector3 v2) {
        candidates.emplace(name, store.build(v0, v1, v2));
    }

  public:
    // Adds to the list own already has, so a second call on the same set accumulates. An unknown
    // name makes at() throw std::out_of_range. The reference returned lives only as long as the
    // set.
    Triangle& with(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            own.addNeighbour(&candidates.at(name));
        }
        return own;
    }
};

}  // namespace

TEST(SmoothedNormals, CandidatesHaveTheirNamedNormals) {
    NeighbourSet set;
    const Triangle& own = set.own;
    const auto& candidates = set.candidates;
    EXPECT_EQ(own.getNormal(), Vector3(0, 1, 0));
    EXPECT_EQ(candidates.at("up at origin").getNormal(), Vector3(0, 1, 0));
    EXPECT_EQ(candidates.at("down at origin").getNormal(), Vector3(0, -1, 0));
    EXPECT_EQ(candidates.at("+x at origin").getNormal(), Vector3(1, 0, 0));
    EXPECT_EQ(candidates.at("-x at origin").getNormal(), Vector3(-1, 0, 0));
    EXPECT_EQ(candidates.at("+z on edge").getNormal(), Vector3(0, 0, 1));
    EXPECT_TRUE(candidates.at("degenerate at origin").isDegenerate());
}

TEST(SmoothedNormals, VertexNormalCountsNeighboursFacingAgainstTheDirection) {
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* what;
        std::vector<std::string> neighbours;
        Vector3 direction;
        Vector3 expected;
    };
    // A neighbour counts when it has the vertex and its normal has a negative dot with the
    // direction. For +x and (-1, -1, 0) the dot is -1, and the sum (1, 1, 0) normalises to (half,
    // half, 0). "up elsewhere" also has dot -1; let in, it would make the sum (1, 2, 0), about
    // (0.45, 0.89, 0).
    const std::vector<Case> cases = {
        {"no neighbours", {}, {0.3f, -7, 2}, {0, 1, 0}},
        {"coplanar neighbour facing against", {"up at origin"}, {0, -1, 0}, {0, 1, 0}},
        {"coplanar neighbour facing along", {"up at origin"}, {0, 1, 0}, {0, 1, 0}},
        {"dot exactly 0 does not count", {"+x at origin"}, {0, 1, 0}, {0, 1, 0}},
        {"tilted neighbour counts", {"+x at origin"}, {-1, -1, 0}, {half, half, 0}},
        {"own normal counts whatever its dot", {"-x at origin"}, {1, 1, 0}, {-half, half, 0}},
        {"neighbour without the vertex",
         {"up elsewhere", "+x at origin"},
         {-1, -1, 0},
         {half, half, 0}},
        {"opposite normal cancels: own normal", {"down at origin"}, {0, 1, 0}, {0, 1, 0}},
        {"degenerate neighbour ignored", {"degenerate at origin"}, {-1, -1, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case, as with() would otherwise carry neighbours over from the one
        // before.
        NeighbourSet set;
        const Vector3 n = set.with(c.neighbours).vertexNormal(c.direction, Vector3(0, 0, 0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(n[i], c.expected[i], kNormalTolerance) << n;
        }
    }
}

TEST(SmoothedNormals, EdgeNormalLeavesOutNeighboursWithOnlyOneEndOfTheEdge) {
    const float half = std::sqrt(0.5f);
    NeighbourSet set;
    const Triangle& own = set.with({"+x at origin", "+z on edge"});
    // Both neighbours have dot -1 with this direction, so only the edge tells them apart: +x lacks
    // (1, 0, 0) and drops out, leaving (0, 1, 0) + (0, 0, 1).
    const Vector3 n = own.edgeNormal({-1, 0, -1}, {0, 0, 0}, {1, 0, 0});
    EXPECT_NEAR(n.x, 0.0f, kNormalTolerance);
    EXPECT_NEAR(n.y, half, kNormalTolerance);
    EXPECT_NEAR(n.z, half, kNormalTolerance);

    // The vertex normal at (0, 0, 0) takes both.
    const Vector3 v = own.vertexNormal({-1, 0, -1}, {0, 0, 0});
    const float third = std::sqrt(1.0f / 3.0f);
    EXPECT_NEAR(v.x, third, kNormalTolerance);
    EXPECT_NEAR(v.y, third, kNormalTolerance);
    EXPECT_NEAR(v.z, third, kNormalTolerance);
}

TEST(SmoothedNormals, EdgeNormalFallsBackOnTheOwnNormalWhenTheSumVanishes) {
    NeighbourSet set;
    const Triangle& t = set.with({"down at origin"});
    // The neighbour has both ends and dot -1, so it counts, and (0, 1, 0) + (0, -1, 0) has no
    // direction to normalise. The own normal comes back unrounded, hence the exact comparison.
    EXPECT_EQ(t.edgeNormal({0, 1, 0}, {0, 0, 0}, {1, 0, 0}), Vector3(0, 1, 0));
}

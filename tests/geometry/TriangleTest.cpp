// The triangle record: equality, copies and their sharing, the neighbour list.

#include "geometry/Triangle.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "geometry/TriangleTestHelpers.h"

namespace {

class TriangleRecord : public ::testing::Test {
  protected:
    VertexStore store;
    // Sides 3, 4 and 5. The x of edge ends 0, 1 and 2 is then 4, 3 and 5: the distance from that
    // vertex to the one before it, with vertex 2 before vertex 0.
    Triangle original = store.build({0, 0, 0}, {3, 0, 0}, {0, 0, 4});
    Triangle other = store.build({1, 0, 0}, {0, 0, 1}, {1, 1, 1});
    Triangle third = store.build({2, 0, 0}, {0, 0, 2}, {2, 2, 2});
};

}  // namespace

TEST_F(TriangleRecord, EqualityIsIdentityOfTheVertexObjects) {
    // build() adds new vertex objects to the store, so equal coordinates still mean different
    // pointers.
    const Triangle sameCoordinates = store.build({0, 0, 0}, {3, 0, 0}, {0, 0, 4});
    EXPECT_FALSE(original == sameCoordinates);
    const Triangle copy = original;
    EXPECT_TRUE(copy == original);
    // Frameless, unlike original: equality looks at the three vertex pointers in order and not at
    // the frames.
    const Triangle samePointers(original.getVertex(0), original.getVertex(1), original.getVertex(2),
                                true);
    EXPECT_TRUE(samePointers == original);
    const Triangle reordered(original.getVertex(1), original.getVertex(0), original.getVertex(2),
                             true);
    EXPECT_FALSE(reordered == original);
}

TEST_F(TriangleRecord, CopySharesEdgeEndsAndStandardCopyButNotNeighbours) {
    original.addNeighbour(&other);
    Triangle copy = original;
    EXPECT_EQ(copy.getStandardCopy(), original.getStandardCopy());
    EXPECT_EQ(copy.getNormal(), original.getNormal());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(copy.getEdgeEnd(k), original.getEdgeEnd(k));
        // Equal values at different addresses: each triangle has its own whole frames, while the
        // standard copy is one shared object.
        EXPECT_EQ(*copy.getFrame(k), *original.getFrame(k));
        EXPECT_NE(copy.getFrame(k), original.getFrame(k));
    }
    ASSERT_EQ(copy.getNeighbours().size(), 1u);
    EXPECT_EQ(copy.getNeighbours()[0], &other);

    copy.addNeighbour(&third);
    EXPECT_EQ(copy.getNeighbours().size(), 2u);
    EXPECT_EQ(original.getNeighbours().size(), 1u);
}

// The standard copy, made when first asked for: by copies before and after, and by threads
// that ask at once, the same one; with the values the construction leaves (the vertices
// in frame 0, and the normal and defect of the triangle's own vertex values).
TEST_F(TriangleRecord, TheStandardCopyIsMadeOnceWhenFirstAskedFor) {
    // Copied before the standard copy exists, so the two must already share the place where it
    // will be put, not just a finished pointer.
    const Triangle before = original;
    const Triangle* standard = original.getStandardCopy();
    const Triangle after = original;
    EXPECT_EQ(before.getStandardCopy(), standard);
    EXPECT_EQ(after.getStandardCopy(), standard);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(*standard->getVertex(j), original.getStandardVertex(j)) << "vertex " << j;
    }
    EXPECT_EQ(*standard->getVertex(2), original.getEdgeEnd(0));
    // Normal and defect belong to the original coordinates, not the standard ones; a frameless
    // triangle on the same vertices supplies the expected values.
    const Triangle own(original.getVertex(0), original.getVertex(1), original.getVertex(2), true);
    EXPECT_EQ(standard->getNormal(), own.getNormal());
    EXPECT_EQ(standard->getDefect(), own.getDefect());

    Triangle fresh = store.build({1, 2, 3}, {4, 2, 3}, {1, 2, 7});
    // Sized before the threads start, so that each writes its own element and the vector does not
    // reallocate under them.
    std::vector<const Triangle*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop goes on changing it. fresh and seen are captured
        // by reference, so the joins must come before seen is read and before either is destroyed.
        threads.emplace_back([&fresh, &seen, i] { seen[i] = fresh.getStandardCopy(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const Triangle* s : seen) {
        EXPECT_EQ(s, seen.front());
    }
    // A degenerate triangle's standard copy lies at the origin.
    const Triangle flat = store.build({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(*flat.getStandardCopy()->getVertex(j), Vector3(0, 0, 0));
    }
    EXPECT_EQ(flat.getStandardCopy()->getNormal(), Vector3(0, 0, 0));
}

TEST_F(TriangleRecord, DestroyingACopyLeavesTheOriginalUsable) {
    const Triangle* standard = original.getStandardCopy();
    { const Triangle copy = original; }
    // The copy has given up its share by now; had it freed the standard copy, the next line would
    // read a dead object.
    EXPECT_EQ(original.getStandardCopy(), standard);
    EXPECT_EQ(*standard->getVertex(2), original.getEdgeEnd(0));
    EXPECT_NEAR(original.getEdgeEnd(2).x, 5.0f, 1e-4);
}

TEST_F(TriangleRecord, ACopyOutlivesTheTriangleItWasCopiedFrom) {
    auto first = std::make_unique<Triangle>(original);
    const Triangle survivor = *first;
    first.reset();
    // With first gone and original overwritten, survivor is the last holder of what these
    // triangles shared.
    original = other;
    // The standard copy and edge ends of the 3-4-5 triangle live on in the survivor.
    ASSERT_NE(survivor.getStandardCopy(), nullptr);
    EXPECT_EQ(survivor.getStandardCopy()->getVertex(0)->x, 0.0f);
    EXPECT_NEAR(survivor.getEdgeEnd(0).x, 4.0f, 1e-4);
    EXPECT_NEAR(survivor.getEdgeEnd(1).x, 3.0f, 1e-4);
}

// The frames as whole matrices, made when first asked for: the same ones to threads that
// ask at once, and at the same address, with the new values, after an assignment.
TEST_F(TriangleRecord, WholeFramesAreMadeOnceAndKeepTheirAddressThroughAssignment) {
    Triangle fresh = store.build({1, 2, 3}, {4, 2, 3}, {1, 2, 7});
    std::vector<const Matrix4*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&fresh, &seen, i] { seen[i] = fresh.getFrame(1); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const Matrix4* frame : seen) {
        EXPECT_EQ(frame, seen.front());
    }
    EXPECT_EQ(*seen.front(), fresh.getAffineFrame(1).whole());

    const Matrix4* handedOut = original.getFrame(0);
    const Matrix4 before = *handedOut;
    original = other;
    EXPECT_EQ(original.getFrame(0), handedOut);
    EXPECT_EQ(*handedOut, *other.getFrame(0));
    // Without this, equal frames in original and other would let the two checks above pass with
    // nothing replaced.
    EXPECT_NE(*handedOut, before);
    // Only frame 1 of fresh was asked for as a whole matrix, so there is no ready frame 0 to take
    // over. The expected value is read from original, as fresh has been moved from.
    original = std::move(fresh);
    EXPECT_EQ(original.getFrame(0), handedOut);
    EXPECT_EQ(*handedOut, original.getAffineFrame(0).whole());
}

TEST_F(TriangleRecord, AssignmentReplacesEverythingAndSelfAssignmentNothing) {
    other.addNeighbour(&third);
    // original starts with &other in its list and must end with the list of other, which is &third
    // alone: replaced, not merged.
    original.addNeighbour(&other);
    original = other;
    EXPECT_TRUE(original == other);
    EXPECT_EQ(original.getStandardCopy(), other.getStandardCopy());
    EXPECT_EQ(original.getNeighbours(), other.getNeighbours());

    Triangle& alias = original;
    // Emptying the list before reading the source would leave 0 neighbours here instead of 1.
    original = alias;
    EXPECT_TRUE(original == other);
    EXPECT_EQ(original.getNeighbours().size(), 1u);

    // Assigned a triangle that shares its standard copy already: still shared, still there.
    Triangle sharing = other;
    sharing = other;
    EXPECT_EQ(sharing.getStandardCopy(), other.getStandardCopy());
    EXPECT_EQ(*sharing.getStandardCopy()->getVertex(2), other.getEdgeEnd(0));
}

TEST_F(TriangleRecord, AddNeighbourKeepsInsertionOrderWithoutDuplicates) {
    original.addNeighbour(&other);
    original.addNeighbour(&third);
    // Repeats are told by address and leave the first position as it is: other, third, other,
    // third gives other, third.
    original.addNeighbour(&other);
    original.addNeighbour(&third);
    ASSERT_EQ(original.getNeighbours().size(), 2u);
    EXPECT_EQ(original.getNeighbours()[0], &other);
    EXPECT_EQ(original.getNeighbours()[1], &third);
}

TEST(TriangleDefault, HasNoGeometryAndAnswersSafely) {
    const Triangle t;
    EXPECT_EQ(t.getVertex(0), nullptr);
    EXPECT_EQ(t.getNormal(), Vector3(0, 0, 0));
    EXPECT_EQ(t.getStandardCopy(), nullptr);
    EXPECT_EQ(*t.getFrame(0), Matrix4::identity());
    EXPECT_EQ(t.getEdgeEnd(0), Vector3(0, 0, 0));
    EXPECT_TRUE(t.isDegenerate());
    EXPECT_TRUE(t.getNeighbours().empty());
    // With null vertices there is nothing to compare, so even the origin, the value the edge ends
    // report, is no vertex.
    EXPECT_FALSE(t.hasVertex(Vector3(0, 0, 0)));
}

TEST(TrianglePrinting, WritesTheVertexValues) {
    VertexStore store;
    std::ostringstream out;
    // The vertices stay in the store, so the triangles can be temporaries. A null vertex prints as
    // (none).
    out << store.build({0, 0, 0}, {1.5f, 0, 0}, {0, 0, -2}, true) << " | " << Triangle();
    EXPECT_EQ(out.str(), "(0, 0, 0) (1.5, 0, 0) (0, 0, -2) | (none) (none) (none)");
}

#pragma once

#include "physics/ContactTimes.h"
#include "physics/FeatureReach.h"

struct TriangleRecord;
struct TriangleTimes;

// Runs the contact tests of one triangle for one swept ball, the way the collision search
// runs them: the three vertex tests, and the face test and the three edge tests, each
// into its place in the triangle's times. A test that the triangle cannot take (a face
// too thin to place in its frame, an edge that its frame cannot place) reports 1.
class TriangleTests {
  public:
    // insideMargin (world units) is the margin of the face test's inside checks.
    TriangleTests(const contact::SweptBall& ball, float insideMargin)
        : ball(ball), insideMargin(insideMargin) {}

    // With a reach, only the tests of the vertices and edges within it run (the others
    // report no contact).
    void evaluateVertices(const TriangleRecord& data, TriangleTimes& times,
                          const FeatureReach* reach = nullptr) const;
    void evaluateFaceAndEdges(const TriangleRecord& data, TriangleTimes& times,
                              const FeatureReach* reach = nullptr) const;

  private:
    contact::SweptBall ball;
    float insideMargin;
};

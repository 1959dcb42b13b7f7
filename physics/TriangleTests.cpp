#include "physics/TriangleTests.h"

#include "geometry/Triangle.h"
#include "physics/TriangleRecord.h"
#include "physics/TriangleTimes.h"

using contact::dot;
using contact::edgeTime;
using contact::faceTime;
using contact::Point;
using contact::pointOf;
using contact::StandardShape;
using contact::vertexTime;

void TriangleTests::evaluateVertices(const TriangleRecord& data, TriangleTimes& times,
                                     const FeatureReach* reach) const {
    const float approach = dot(ball.displacement, pointOf(data.triangle->getNormal()));
    for (int j = 0; j < 3; ++j) {
        if (reach == nullptr || reach->mayTouchVertex(data.vertex[j])) {
            times.vertex[j] = vertexTime(ball, pointOf(data.vertex[j]), approach);
        }
    }
}

void TriangleTests::evaluateFaceAndEdges(const TriangleRecord& data, TriangleTimes& times,
                                         const FeatureReach* reach) const {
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
        times.face =
            faceTime(ball, pointOf(data.vertex[0]), n, approach, triangle.getAffineFrame(0),
                     StandardShape::of(triangle), insideMargin);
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

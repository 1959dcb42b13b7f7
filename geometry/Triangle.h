#pragma once

#include <memory>
#include <vector>

#include "math/Matrix4.h"
#include "math/Vector3.h"

class MatrixStack;

// One triangle of the terrain: three vertices (not owned), its unit normal
// normalize((V1 - V0) x (V2 - V0)), the triangles that share a vertex position with it,
// and for each edge k a frame that puts the edge on the positive x axis from the origin
// with the triangle in the xz plane at z >= 0 (edge 0: V0 to V2, edge 1: V0 to V1,
// edge 2: V1 to V2), with the edge's far end in that frame.
//
// Copies share the vertices, the edge ends and the standard copy, and get a neighbour
// list of their own.
//
// A degenerate triangle (coincident or collinear vertices, or a coordinate that is not
// finite) has the normal (0, 0, 0), identity frames and zero edge ends; isDegenerate()
// says so and the physics leaves it out of every contact test.
class Triangle {
public:
    // normal (0, 0, 0), no neighbours, no vertices, identity frames, no standard copy.
    Triangle();
    // Builds the triangle on (v0, v1, v2). Unless frameless, computes the three frames,
    // the edge ends and the standard copy with our own matrix arithmetic.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless);
    // The same, with the frames computed on the given matrix stack.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, MatrixStack& stack);

    Triangle(const Triangle& other) = default;
    Triangle& operator=(const Triangle& other) = default;
    ~Triangle() = default;

    // True when both triangles are built on the same three vertex objects, in the same
    // positions; equal coordinates on other objects do not count.
    bool operator==(const Triangle& other) const;

    Vector3* getVertex(int index) const;
    Vector3 getNormal() const;
    const Matrix4* getFrame(int k) const;
    Vector3 getEdgeEnd(int k) const;
    // This triangle in the coordinates of frame 0: vertex 0 at the origin, vertex 1 at
    // (x, 0, z) with z >= 0, vertex 2 at (L0, 0, 0). Null for a frameless triangle.
    const Triangle* getStandardCopy() const;
    bool isDegenerate() const;

    // Appends t unless it is already in the list.
    void addNeighbour(Triangle* t);
    const std::vector<Triangle*>& getNeighbours() const;

    // Exact comparison with each vertex value.
    bool hasVertex(const Vector3& p) const;
    bool hasEdge(const Vector3& a, const Vector3& b) const;
    // The own normal plus the normals of the neighbours that have the vertex p (or both
    // a and b) and whose normal has a negative dot product with direction, normalised.
    // When that sum has zero length the own normal is returned.
    Vector3 vertexNormal(Vector3 direction, Vector3 p) const;
    Vector3 edgeNormal(Vector3 direction, Vector3 a, Vector3 b) const;

private:
    struct StandardCopy;

    void computeFrame(int k, MatrixStack& stack);

    Vector3* vertices[3] = {nullptr, nullptr, nullptr};
    std::shared_ptr<const Vector3> edgeEnds[3];
    Vector3 normal;
    std::vector<Triangle*> neighbours;
    Matrix4 frames[3] = {Matrix4::identity(), Matrix4::identity(), Matrix4::identity()};
    std::shared_ptr<StandardCopy> standardCopy;
    bool degenerate = false;
};

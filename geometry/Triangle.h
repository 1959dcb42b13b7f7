#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "math/Matrix4.h"
#include "math/Vector3.h"

class MatrixStack;
class SharedNeighbours;
class SoftwareMatrixStack;

// One triangle of the terrain: three vertices (not owned), its unit normal
// normalize((V1 - V0) x (V2 - V0)), the triangles that share a vertex position with it,
// and for each edge k a frame that puts the edge on the positive x axis from the origin
// with the triangle in the xz plane at z >= 0 (edge 0: V0 to V2, edge 1: V0 to V1,
// edge 2: V1 to V2), with the edge's far end in that frame.
//
// Copies share the vertices, the edge ends, the standard copy and the mesh's table of
// neighbours, and get a list of their own of the neighbours added one by one. The edge
// ends and the standard copy live as long as the last copy.
//
// What a triangle takes part in. A triangle is degenerate, and takes part in no contact
// test, only when it is no triangle at all: a corner coordinate is infinite or not a
// number, or the corners coincide or lie on one line (the product (V1 - V0) x (V2 - V0)
// is zero even in double). A triangle too small or too large for that product in float
// takes its normal from the product in double. Otherwise the full construction may still
// leave a part out (getDefect says why):
// - a sliver thinner than float rounding at its size, whose remaining vertex no frame 0
//   can place off the edge's line: the face test, which divides by that vertex's z, is
//   left out; its edges and corners still stop the ball;
// - a triangle beyond the range of floats (an edge longer than the largest float): the
//   edges whose frames overflow are left out, and the face with edge 0.
// A degenerate triangle has the normal (0, 0, 0); a frame that is left out is the
// identity with the edge end (0, 0, 0), and a standard copy left out has its vertices at
// the origin. Nothing a triangle returns is ever not-a-number.
enum class TriangleDefect {
    none,
    nonFiniteCorner,
    collinearCorners,
    thinnerThanRounding,
    beyondFloatRange,
};

// How the frame computation gets its two angles: from arc cosines, as it always does
// first, or, for a frame that those leave unusable, from arc tangents in double.
enum class FrameAngles {
    arcCosine,
    arcTangent,
};

class Triangle {
    // What the full construction keeps and every copy shares, in one heap block: the
    // floats of the standard copy that vary, the edges' lengths in their frames, and the
    // standard copy once it is asked for.
    struct FrameStore;

  public:
    // normal (0, 0, 0), no neighbours, no vertices, identity frames, no standard copy.
    // Counts as degenerate, having no vertices; it is meant to be assigned a whole
    // triangle before use.
    Triangle();
    // Builds the triangle on (v0, v1, v2). Unless frameless, computes the three frames,
    // the edge ends and the standard copy with our own matrix arithmetic.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless);
    // The same, with the frames computed on the given matrix stack. The stack's current
    // matrix is the same after the construction as before it.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, MatrixStack& stack);

    // What the full construction keeps, for many triangles in one allocation: building a
    // triangle into a place of the block costs it no allocation of its own. The triangles
    // built into a block and their copies share it; it is released with the last of them.
    class FrameStoreBlock {
      public:
        explicit FrameStoreBlock(std::size_t count);

      private:
        friend class Triangle;
        std::shared_ptr<FrameStore[]> stores;
    };
    // The full construction on the given stack, keeping its frames in place `place` of
    // block (below the block's count), which no other triangle uses.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, MatrixStack& stack,
             const FrameStoreBlock& block, std::size_t place);

    // The numbering of the edges, for the frames and for every caller: edge k runs from
    // vertex edgeStartVertex[k] to vertex edgeEndVertex[k], and edgeThirdVertex[k] is the
    // vertex not on it (edge 0: V0 to V2, edge 1: V0 to V1, edge 2: V1 to V2).
    static constexpr int edgeStartVertex[3] = {0, 0, 1};
    static constexpr int edgeEndVertex[3] = {2, 1, 2};
    static constexpr int edgeThirdVertex[3] = {1, 2, 0};

    Triangle(const Triangle& other) = default;
    Triangle& operator=(const Triangle& other) = default;
    // A moved-from triangle has no frames to share and no neighbours of its own; it is
    // only assigned or destroyed after that.
    Triangle(Triangle&& other) noexcept = default;
    Triangle& operator=(Triangle&& other) noexcept = default;
    ~Triangle() = default;

    // True when both triangles are built on the same three vertex objects, in the same
    // positions; equal coordinates on other objects do not count.
    bool operator==(const Triangle& other) const;

    Vector3* getVertex(int index) const;
    Vector3 getNormal() const;
    const Matrix4* getFrame(int k) const;
    // The far end (Lk, 0, 0) of edge k in frame k; (0, 0, 0) for a frameless triangle.
    Vector3 getEdgeEnd(int k) const;
    // This triangle in the coordinates of frame 0: vertex 0 at the origin, vertex 1 at
    // (x, 0, z) with z >= 0, vertex 2 at (L0, 0, 0). Null for a frameless triangle. Made
    // when it is first asked for, and shared by the copies of this triangle.
    const Triangle* getStandardCopy() const;
    // The value of vertex j of the standard copy, without making it; the origin for a
    // frameless triangle.
    Vector3 getStandardVertex(int j) const;
    // No triangle at all: nothing of it takes part in a contact test.
    bool isDegenerate() const;
    // Whether the face test, and the edge test of edge k, can run on this triangle's
    // frames. A frameless triangle has neither.
    bool hasUsableFace() const;
    bool hasUsableEdge(int k) const;
    TriangleDefect getDefect() const;

    // Appends t unless it is already in the list.
    void addNeighbour(Triangle* t);
    // Takes as its neighbours those of triangle number `number` of a table that the whole
    // mesh shares (which outlives this triangle and its copies), instead of a list of its
    // own: a mesh's triangles cost memory in proportion to their count, however many of
    // them share a corner. Neighbours added afterwards come after the shared ones.
    void shareNeighbours(const SharedNeighbours* table, std::uint32_t number);
    // The triangles that share a vertex position with this one, in the order in which they
    // were linked: the shared ones, then those added.
    std::vector<Triangle*> getNeighbours() const;

    // Exact comparison with each vertex value.
    bool hasVertex(const Vector3& p) const;
    bool hasEdge(const Vector3& a, const Vector3& b) const;
    // The own normal plus the normals of the neighbours that have the vertex p (or both
    // a and b) and whose normal has a negative dot product with direction, normalised.
    // When that sum has zero length (or its normalised value is not finite) the own
    // normal is returned.
    Vector3 vertexNormal(Vector3 direction, Vector3 p) const;
    Vector3 edgeNormal(Vector3 direction, Vector3 a, Vector3 b) const;

  private:
    // The auxiliary triangle of one frame computation with the three vertex objects it
    // is built on. The one of frame 0 stays as the standard copy.
    struct StandardCopy;

    // The full construction on a stack of its own, made for this one triangle.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, SoftwareMatrixStack&& stack);
    // The construction keeping its frames in store, a fresh one; null: a store of its own.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, MatrixStack& stack,
             std::shared_ptr<FrameStore> store);

    void computeFrames(MatrixStack& stack);
    void computeFrame(int k, FrameAngles angles, StandardCopy& auxiliary, MatrixStack& stack);
    // Whether frame k, just computed with the given auxiliary triangle, serves its edge
    // test and, for frame 0, the face test too.
    bool frameIsUsable(int k, const StandardCopy& auxiliary) const;
    // Sets which tests can run and replaces what cannot be used by zeros and identities.
    void judgeFrames();
    void resetStandardCopy();
    void becomeDegenerate(TriangleDefect why, bool frameless);
    Vector3 smoothedNormal(const Vector3& direction, const Vector3& a, const Vector3& b,
                           bool wholeEdge) const;
    // Calls visit with each neighbour in the order of getNeighbours.
    template <typename Visit>
    void forEachNeighbour(Visit&& visit) const;

    // First: a triangle at an address that is a multiple of 64 has each frame on a cache
    // line of its own (see TriangleSlots).
    Matrix4 frames[3] = {Matrix4::identity(), Matrix4::identity(), Matrix4::identity()};
    Vector3* vertices[3] = {nullptr, nullptr, nullptr};
    Vector3 normal;
    // The neighbours added one by one, after those of the shared table (if any).
    std::vector<Triangle*> neighbours;
    const SharedNeighbours* sharedNeighbours = nullptr;
    std::uint32_t sharedNumber = 0;
    std::shared_ptr<FrameStore> frameStore;
    bool degenerate = true;
    bool faceUsable = false;
    bool edgeUsable[3] = {false, false, false};
    TriangleDefect defect = TriangleDefect::none;
};

// Writes the three vertex values, "(x, y, z) (x, y, z) (x, y, z)", or "(none)" for a
// vertex that is not set.
std::ostream& operator<<(std::ostream& out, const Triangle& t);

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "math/AffineMatrix.h"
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
// Copies share the vertices, the standard copy and the mesh's table of neighbours, and get
// a list of their own of the neighbours added one by one. The standard copy lives as long
// as the last copy.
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
enum class TriangleDefect : std::uint8_t {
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

// alignas: a triangle fills four whole cache lines, its frames, normal and standard-copy
// values in the first three, which the collision search reads (see TriangleSlots).
class alignas(64) Triangle {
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

    // The numbering of the edges, for the frames and for every caller: edge k runs from
    // vertex edgeStartVertex[k] to vertex edgeEndVertex[k], and edgeThirdVertex[k] is the
    // vertex not on it (edge 0: V0 to V2, edge 1: V0 to V1, edge 2: V1 to V2).
    static constexpr int edgeStartVertex[3] = {0, 0, 1};
    static constexpr int edgeEndVertex[3] = {2, 1, 2};
    static constexpr int edgeThirdVertex[3] = {1, 2, 0};

    // A copy has the same vertices, normal, frames and edge ends, shares the standard copy
    // (made now if it was not yet), and has a list of its own of the neighbours added one
    // by one.
    Triangle(const Triangle& other);
    Triangle& operator=(const Triangle& other);
    // A moved-from triangle has no standard copy to share and no neighbours of its own;
    // it is only assigned or destroyed after that.
    Triangle(Triangle&& other) noexcept;
    Triangle& operator=(Triangle&& other) noexcept;
    ~Triangle();

    // True when both triangles are built on the same three vertex objects, in the same
    // positions; equal coordinates on other objects do not count.
    bool operator==(const Triangle& other) const;

    Vector3* getVertex(int index) const { return vertices[index]; }
    Vector3 getNormal() const { return normal; }
    // Frame k as a whole Matrix4, its fourth row (0, 0, 0, 1) put back: made when first
    // asked for, and valid until the triangle is assigned or destroyed.
    const Matrix4* getFrame(int k) const;
    // Frame k as the triangle keeps it, without the constant fourth row.
    const AffineMatrix& getAffineFrame(int k) const { return frames[k]; }
    // The far end (Lk, 0, 0) of edge k in frame k; (0, 0, 0) for a frameless triangle.
    Vector3 getEdgeEnd(int k) const { return Vector3(edgeLength[k], 0.0f, 0.0f); }
    float getEdgeLength(int k) const { return edgeLength[k]; }
    // This triangle in the coordinates of frame 0: vertex 0 at the origin, vertex 1 at
    // (x, 0, z) with z >= 0, vertex 2 at (L0, 0, 0). Null for a frameless triangle. Made
    // when it is first asked for (or the triangle first copied), and shared by the copies
    // of this triangle.
    const Triangle* getStandardCopy() const;
    // The value of vertex j of the standard copy, without making it; the origin for a
    // frameless triangle.
    Vector3 getStandardVertex(int j) const;
    // The x and z of the standard copy's vertex 1, (x, 0, z); 0 for a frameless triangle.
    float getStandardX1() const { return s1x; }
    float getStandardZ1() const { return s1z; }
    // No triangle at all: nothing of it takes part in a contact test.
    bool isDegenerate() const { return degenerate; }
    // Whether the face test, and the edge test of edge k, can run on this triangle's
    // frames. A frameless triangle has neither.
    bool hasUsableFace() const { return !degenerate && faceUsable; }
    bool hasUsableEdge(int k) const { return !degenerate && edgeUsable[k]; }
    TriangleDefect getDefect() const { return defect; }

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
    // is built on. The one of frame 0 is made again as the standard copy when asked for.
    struct StandardCopy;
    // The standard copy as the copies of a triangle share it, with their count.
    struct SharedStandardCopy;
    // The three frames as whole matrices, for getFrame.
    struct WholeFrames;

    // The full construction on a stack of its own, made for this one triangle.
    Triangle(Vector3* v0, Vector3* v1, Vector3* v2, bool frameless, SoftwareMatrixStack&& stack);

    void computeFrames(MatrixStack& stack);
    // The frame of the edge that the auxiliary triangle was filled for, which it moves into
    // the frame.
    Matrix4 computeFrame(FrameAngles angles, StandardCopy& auxiliary, MatrixStack& stack);
    // Whether frame k, just computed with the given auxiliary triangle, serves its edge
    // test and, for frame 0, the face test too.
    bool frameIsUsable(int k, const Matrix4& frame, const StandardCopy& auxiliary) const;
    // Sets which tests can run and replaces what cannot be used by zeros and identities;
    // wholeKept[k] tells whether frame k's fourth row was (0, 0, 0, 1).
    void judgeFrames(const bool (&wholeKept)[3]);
    void resetStandardCopy();
    void becomeDegenerate(TriangleDefect why, bool frameless);
    // The shared standard copy, made now if it was not yet; null for a frameless triangle.
    SharedStandardCopy* sharedStandardCopy() const;
    // Takes a share of other's standard copy (after giving up its own share).
    void shareStandardCopyOf(const Triangle& other);
    void releaseStandardCopy();
    // Takes every value of other that a copy takes as it is (all but the neighbours added
    // one by one and the standard copy), and shows them in the whole frames handed out.
    void copyValuesOf(const Triangle& other);
    Vector3 smoothedNormal(const Vector3& direction, const Vector3& a, const Vector3& b,
                           bool wholeEdge) const;
    // Calls visit with each neighbour in the order of getNeighbours.
    template <typename Visit>
    void forEachNeighbour(Visit&& visit) const;

    // What the collision search reads comes first, in the first three cache lines: the
    // frames, the normal, the edges' lengths in their frames (the x of edge end k) and
    // the standard copy's vertex 1, (s1x, 0, s1z); its vertex 2 is (edgeLength[0], 0, 0).
    AffineMatrix frames[3] = {AffineMatrix::identity(), AffineMatrix::identity(),
                              AffineMatrix::identity()};
    Vector3 normal;
    float edgeLength[3] = {0.0f, 0.0f, 0.0f};
    float s1x = 0.0f;
    float s1z = 0.0f;
    bool degenerate = true;
    bool faceUsable = false;
    bool edgeUsable[3] = {false, false, false};
    // Built by the full construction: it has frames and a standard copy.
    bool framed = false;
    // Whether the standard copy was put at the origin (a triangle whose frame 0 cannot be
    // used); its auxiliary triangle is then built on three points at the origin.
    bool standardAtOrigin = false;
    TriangleDefect defect = TriangleDefect::none;
    std::uint32_t sharedNumber = 0;
    Vector3* vertices[3] = {nullptr, nullptr, nullptr};
    const SharedNeighbours* sharedNeighbours = nullptr;
    // The neighbours added one by one, after those of the shared table; none until the
    // first.
    std::unique_ptr<std::vector<Triangle*>> addedNeighbours;
    // Made when first asked for, by whichever thread asks first.
    mutable std::atomic<SharedStandardCopy*> standard{nullptr};
    mutable std::atomic<WholeFrames*> wholeFrames{nullptr};
};

// Writes the three vertex values, "(x, y, z) (x, y, z) (x, y, z)", or "(none)" for a
// vertex that is not set.
std::ostream& operator<<(std::ostream& out, const Triangle& t);

#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

struct MeshRecord;

// A reference for the collision search, for tests: the earliest contact of a sphere swept
// along a segment with triangles, in double precision, from the geometry alone. It knows
// nothing of the engine's frames or formulas: each feature of a closed triangle is touched
// when the centre's distance from it first falls to the radius, that is when the centre
// enters the slab of the face plane (with the foot inside the triangle), the cylinder
// around an edge's line (with the foot between the edge's ends) or the ball around a
// corner. Times are fractions t of the segment, from 0 at the start to 1 at its end.

struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Vector3d operator+(Vector3d a, Vector3d b);
Vector3d operator-(Vector3d a, Vector3d b);
Vector3d operator*(double s, Vector3d a);
double dot(Vector3d a, Vector3d b);
Vector3d cross(Vector3d a, Vector3d b);
double length(Vector3d a);

// A closed triangle on three corners. Its normal is the direction of
// (corner 1 - corner 0) x (corner 2 - corner 0); edge k runs from corner k to corner k + 1
// (mod 3).
struct SweepTriangle {
    std::array<Vector3d, 3> corner;
};

// A sphere of the radius whose centre moves from start to end.
struct SweepQuery {
    Vector3d start;
    Vector3d end;
    double radius = 0.0;
};

// What the swept sphere touches first.
enum class SweepFeature { none, face, edge, vertex };

// Which contacts count.
enum class SweepRules {
    // Every feature of every triangle, the face from either side.
    trueGeometry,
    // The game's deliberate rules: a face is touched only from the side its normal points
    // to, and a triangle whose normal does not face against the motion (the cosine of the
    // motion with the normal above -approachMargin) takes part with none of its features.
    oneSidedApproaching,
};

// The earliest entering contact with one triangle, or with a whole terrain.
struct SweepContact {
    SweepFeature feature = SweepFeature::none;
    // In [0, 1]; 1 when there is no contact.
    double t = 1.0;
    // The triangle touched (its index in the terrain; 0 for a lone triangle).
    std::size_t triangle = 0;
    // Edge k or corner j of that triangle; -1 for the face and for no contact.
    int index = -1;
    // How far the contact lies from the border of its feature, in world units: for the face
    // the distance of the foot from the triangle's edges; for an edge the distance of the
    // foot from the nearer end; for a corner how far the feet on the lines of its two edges
    // lie beyond the corner (the smaller). Rounding cannot move the contact to another
    // feature when this is large.
    double borderDistance = 0.0;
    // The centre at the contact, and the point of the triangle it touches.
    Vector3d centre;
    Vector3d touched;
    // Cosine of the angle between the motion and the direction from the centre to the
    // touched point: 1 head-on, near 0 when the sphere only grazes the feature.
    double approachCosine = 0.0;
    // True when the centre at the contact lies on the side the triangle's normal points to.
    bool fromNormalSide = true;
};

struct SweepResult {
    // The start lies within the radius of the triangle (or of some triangle of the
    // terrain): there is no entering contact and contact says none.
    bool startInside = false;
    SweepContact contact;
};

// Cosine of the motion with a triangle's normal below which the triangle counts as facing
// against the motion under SweepRules::oneSidedApproaching (dimensionless): near zero the
// engine's single-precision sign of the same product may go either way.
inline constexpr double approachMargin = 1e-4;

// Unit normal of the triangle; (0, 0, 0) for a degenerate one.
Vector3d unitNormal(const SweepTriangle& triangle);

// Distance from p to the closed triangle.
double distanceToTriangle(const SweepTriangle& triangle, Vector3d p);

// When the swept centre first comes within distance of the point: 0 when it starts there,
// 1 when it never does within the segment.
double pointEntryTime(Vector3d point, const SweepQuery& query, double distance);

// The earliest entering contact of the swept sphere with the closed triangle.
SweepResult sweepTriangle(const SweepTriangle& triangle, const SweepQuery& query,
                          SweepRules rules = SweepRules::trueGeometry);

// Every triangle of a mesh, each with its bounding box so that a query looks closely only
// at the few that the swept sphere can reach, and a grid of buckets over x and z so that a
// query finds those few without going through every box.
class ReferenceTerrain {
  public:
    // Record P, Q, R becomes the triangle with corners Q, P, R, whose normal points along
    // (P - Q) x (R - Q), as the loader builds it; triangle i is record i.
    explicit ReferenceTerrain(const std::vector<MeshRecord>& records);
    explicit ReferenceTerrain(std::vector<SweepTriangle> triangles);

    std::size_t size() const { return triangles.size(); }
    const SweepTriangle& triangle(std::size_t i) const { return triangles[i]; }

    // Smallest distance from p to the terrain, searched only within reach of p: a result
    // above reach means that no triangle is that close.
    double clearance(Vector3d p, double reach) const;

    // The earliest entering contact over all triangles. Of triangles touched at the same
    // moment (a corner or edge that several share), the one on whose feature the contact
    // lies farthest from the border is reported.
    SweepResult sweep(const SweepQuery& query, SweepRules rules = SweepRules::trueGeometry) const;

    // The earliest pointEntryTime over the corners of all triangles, each corner with its
    // own distance reach(corner); those farther from the path than the query's radius
    // plus maxReachBeyond are not looked at.
    double cornerEntryTime(const SweepQuery& query, const std::function<double(Vector3d)>& reach,
                           double maxReachBeyond) const;

  private:
    struct Box {
        Vector3d low;
        Vector3d high;
    };

    // The box that a sphere of radius reach fills along the path.
    static Box reachOf(const SweepQuery& query, double reach);
    // Whether the box of triangle i meets the region.
    bool mayReach(std::size_t i, const Box& region) const;
    // Ascending and without repeats, the triangles whose boxes may meet the region in x and
    // z: every triangle whose box does, and some others. The region's y is not looked at.
    std::vector<std::size_t> near(const Box& region) const;
    // The column and row of the bucket that holds x and z, clamped to the grid; both grow
    // with their argument, so the buckets of a box span those of every point in it.
    int columnOf(double x) const;
    int rowOf(double z) const;

    std::vector<SweepTriangle> triangles;
    std::vector<Box> boxes;

    // The grid: columns along x and rows along z of equal buckets from (gridLowX,
    // gridLowZ), bucketsPerX and bucketsPerZ to the world unit. Bucket (column, row) lists
    // in bucketMembers, from bucketStart[row * columns + column] to the next start, the
    // triangles whose boxes overlap it, ascending. Triangles whose boxes are not finite or
    // cover very many buckets are in no bucket but in apart, which every query looks at.
    bool gridded = false;
    int columns = 1;
    int rows = 1;
    double gridLowX = 0.0;
    double gridLowZ = 0.0;
    double bucketsPerX = 1.0;
    double bucketsPerZ = 1.0;
    std::vector<std::size_t> bucketStart;
    std::vector<std::size_t> bucketMembers;
    std::vector<std::size_t> apart;
};

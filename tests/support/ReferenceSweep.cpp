#include "support/ReferenceSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "world/MeshFile.h"

Vector3d operator+(Vector3d a, Vector3d b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3d operator-(Vector3d a, Vector3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3d operator*(double s, Vector3d a) {
    return {s * a.x, s * a.y, s * a.z};
}

double dot(Vector3d a, Vector3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3d cross(Vector3d a, Vector3d b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(Vector3d a) {
    return std::sqrt(dot(a, a));
}

namespace {

// Contact times of different triangles this close (fraction of the segment) are one
// moment: a corner or an edge that several triangles share, computed from each of them
// with a different rounding in double.
constexpr double simultaneous = 1e-12;

const double infinity = std::numeric_limits<double>::infinity();

Vector3d toDouble(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// The earliest t in [0, 1] at which a t^2 + b t + c, a squared distance less the squared
// radius, falls to zero from above; none when the start is not outside (c <= 0), when the
// distance does not change or does not shrink, or when it stays above the radius.
std::optional<double> enteringRoot(double a, double b, double c) {
    if (c <= 0.0 || a <= 0.0 || b >= 0.0) {
        return std::nullopt;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0) {
        return std::nullopt;
    }
    // The smaller root, written so that nothing cancels: -b and the root are both > 0.
    const double t = 2.0 * c / (-b + std::sqrt(discriminant));
    if (t > 1.0) {
        return std::nullopt;
    }
    return t;
}

// True when p, a point in the triangle's plane, lies in the closed triangle: on the inner
// side of each edge, the side the normal turns towards.
bool insideTriangle(const SweepTriangle& tri, Vector3d normal, Vector3d p) {
    for (int k = 0; k < 3; ++k) {
        const Vector3d a = tri.corner[k];
        const Vector3d b = tri.corner[(k + 1) % 3];
        if (dot(cross(b - a, p - a), normal) < 0.0) {
            return false;
        }
    }
    return true;
}

// Distance from p to the segment from a to b.
double distanceToSegment(Vector3d a, Vector3d b, Vector3d p) {
    const Vector3d e = b - a;
    const double ee = dot(e, e);
    const double s = ee > 0.0 ? std::clamp(dot(p - a, e) / ee, 0.0, 1.0) : 0.0;
    return length(p - (a + s * e));
}

// Fills in what every contact reports from the centre and the touched point.
SweepContact contactAt(SweepFeature feature, int index, double t, const SweepQuery& q,
                       Vector3d touched, Vector3d normal) {
    SweepContact c;
    c.feature = feature;
    c.index = index;
    c.t = t;
    c.centre = q.start + t * (q.end - q.start);
    c.touched = touched;
    const Vector3d motion = q.end - q.start;
    const Vector3d towards = touched - c.centre;
    c.approachCosine = dot(motion, towards) / (length(motion) * length(towards));
    c.fromNormalSide = dot(c.centre - touched, normal) >= 0.0;
    return c;
}

// The face: the centre's height above the plane falls to the radius, on either side,
// with the foot inside the closed triangle.
std::optional<SweepContact> faceContact(const SweepTriangle& tri, Vector3d n, const SweepQuery& q,
                                        bool normalSideOnly) {
    const double h0 = dot(q.start - tri.corner[0], n);
    const double rate = dot(q.end - q.start, n);
    // The side of the plane that the centre starts on, and whether it moves towards it.
    const double side = h0 > 0.0 ? 1.0 : -1.0;
    if (normalSideOnly && side < 0.0) {
        return std::nullopt;
    }
    if (side * h0 <= q.radius || side * rate >= 0.0) {
        return std::nullopt;
    }
    const double t = (side * q.radius - h0) / rate;
    if (t > 1.0) {
        return std::nullopt;
    }
    const Vector3d centre = q.start + t * (q.end - q.start);
    const Vector3d foot = centre - (side * q.radius) * n;
    if (!insideTriangle(tri, n, foot)) {
        return std::nullopt;
    }
    SweepContact c = contactAt(SweepFeature::face, -1, t, q, foot, n);
    c.borderDistance = infinity;
    for (int k = 0; k < 3; ++k) {
        c.borderDistance = std::min(
            c.borderDistance, distanceToSegment(tri.corner[k], tri.corner[(k + 1) % 3], foot));
    }
    return c;
}

// Edge k: the centre's distance from the edge's line falls to the radius, with the foot
// between the ends.
std::optional<SweepContact> edgeContact(const SweepTriangle& tri, Vector3d n, int k,
                                        const SweepQuery& q) {
    const Vector3d a = tri.corner[k];
    const Vector3d e = tri.corner[(k + 1) % 3] - a;
    const double len = length(e);
    const Vector3d u = (1.0 / len) * e;
    // The parts of the start offset and of the motion across the line.
    const Vector3d w = q.start - a;
    const Vector3d motion = q.end - q.start;
    const Vector3d wAcross = w - dot(w, u) * u;
    const Vector3d motionAcross = motion - dot(motion, u) * u;
    const std::optional<double> t =
        enteringRoot(dot(motionAcross, motionAcross), 2.0 * dot(wAcross, motionAcross),
                     dot(wAcross, wAcross) - q.radius * q.radius);
    if (!t) {
        return std::nullopt;
    }
    const double along = dot(w + *t * motion, u);
    if (along < 0.0 || along > len) {
        return std::nullopt;
    }
    SweepContact c = contactAt(SweepFeature::edge, k, *t, q, a + along * u, n);
    c.borderDistance = std::min(along, len - along);
    return c;
}

// Corner j: the centre's distance from it falls to the radius.
std::optional<SweepContact> vertexContact(const SweepTriangle& tri, Vector3d n, int j,
                                          const SweepQuery& q) {
    const Vector3d v = tri.corner[j];
    const Vector3d w = q.start - v;
    const Vector3d motion = q.end - q.start;
    const std::optional<double> t =
        enteringRoot(dot(motion, motion), 2.0 * dot(w, motion), dot(w, w) - q.radius * q.radius);
    if (!t) {
        return std::nullopt;
    }
    SweepContact c = contactAt(SweepFeature::vertex, j, *t, q, v, n);
    // The contact is the corner's own when the centre's feet on the lines of both edges
    // that meet there lie beyond the corner.
    c.borderDistance = infinity;
    for (int other : {(j + 1) % 3, (j + 2) % 3}) {
        const Vector3d e = tri.corner[other] - v;
        c.borderDistance = std::min(c.borderDistance, -dot(c.centre - v, e) / length(e));
    }
    return c;
}

void keepEarlier(std::optional<SweepContact>& best, const std::optional<SweepContact>& c) {
    if (c && (!best || c->t < best->t)) {
        best = c;
    }
}

}  // namespace

Vector3d unitNormal(const SweepTriangle& tri) {
    const Vector3d n = cross(tri.corner[1] - tri.corner[0], tri.corner[2] - tri.corner[0]);
    const double len = length(n);
    return len > 0.0 ? (1.0 / len) * n : Vector3d{};
}

double distanceToTriangle(const SweepTriangle& tri, Vector3d p) {
    const Vector3d n = unitNormal(tri);
    // The foot in the plane, when it lies inside, is the nearest point.
    const double h = dot(p - tri.corner[0], n);
    if (length(n) > 0.0 && insideTriangle(tri, n, p - h * n)) {
        return std::fabs(h);
    }
    // Otherwise the nearest point lies on the border.
    double d = infinity;
    for (int k = 0; k < 3; ++k) {
        d = std::min(d, distanceToSegment(tri.corner[k], tri.corner[(k + 1) % 3], p));
    }
    return d;
}

double pointEntryTime(Vector3d point, const SweepQuery& q, double distance) {
    const Vector3d w = q.start - point;
    const Vector3d motion = q.end - q.start;
    const double gap = dot(w, w) - distance * distance;
    if (gap <= 0.0) {
        return 0.0;
    }
    return enteringRoot(dot(motion, motion), 2.0 * dot(w, motion), gap).value_or(1.0);
}

SweepResult sweepTriangle(const SweepTriangle& tri, const SweepQuery& q, SweepRules rules) {
    SweepResult result;
    if (distanceToTriangle(tri, q.start) <= q.radius) {
        result.startInside = true;
        return result;
    }

    const Vector3d n = unitNormal(tri);
    const bool ruled = rules == SweepRules::oneSidedApproaching;
    if (ruled) {
        const Vector3d motion = q.end - q.start;
        const double motionLength = length(motion);
        if (!(motionLength > 0.0) || dot(motion, n) / motionLength > -approachMargin) {
            return result;
        }
    }

    // The earliest of the face, the three edges and the three corners.
    std::optional<SweepContact> best;
    if (length(n) > 0.0) {
        keepEarlier(best, faceContact(tri, n, q, ruled));
    }
    for (int k = 0; k < 3; ++k) {
        if (length(tri.corner[(k + 1) % 3] - tri.corner[k]) > 0.0) {
            keepEarlier(best, edgeContact(tri, n, k, q));
        }
    }
    for (int j = 0; j < 3; ++j) {
        keepEarlier(best, vertexContact(tri, n, j, q));
    }
    if (best) {
        result.contact = *best;
    }
    return result;
}

namespace {

std::vector<SweepTriangle> trianglesOf(const std::vector<MeshRecord>& records) {
    std::vector<SweepTriangle> triangles;
    triangles.reserve(records.size());
    for (const MeshRecord& r : records) {
        triangles.push_back({{toDouble(r.q), toDouble(r.p), toDouble(r.r)}});
    }
    return triangles;
}

// Distance from p to the box, 0 inside it.
double distanceToBox(Vector3d low, Vector3d high, Vector3d p) {
    const double dx = std::max({low.x - p.x, 0.0, p.x - high.x});
    const double dy = std::max({low.y - p.y, 0.0, p.y - high.y});
    const double dz = std::max({low.z - p.z, 0.0, p.z - high.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Buckets of the grid along x or along z at most (count): the bucket starts stay within
// 8 megabytes however large the terrain.
constexpr int maxBucketsPerAxis = 1024;

// A triangle whose box covers more buckets than this (count) goes into none and is looked
// at by every query instead, so that a few very large triangles do not fill the buckets.
constexpr double maxBucketsOfATriangle = 64.0;

// A query whose region covers more than this share of all buckets (dimensionless) goes
// through every triangle: gathering from so many buckets costs more than the plain scan.
constexpr double fullScanShare = 0.25;

// How far clearance widens the x and z range it gathers buckets over, as a share of the
// magnitudes of p and reach (dimensionless): distanceToBox rounds its differences, squares
// and root, so a box that passes may lie a few units in the last place beyond reach in x
// or z; this is far more than that.
constexpr double clearanceWidening = 1e-9;

// The least such widening, in world units: differences so small that their squares
// underflow are not rounded to a share of themselves.
constexpr double clearanceLeastWidening = 1e-100;

bool isFinite(Vector3d v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Buckets along an axis of the given extent for buckets of about the given side: at least
// one (also for an empty extent), at most maxBucketsPerAxis.
int bucketsAlong(double extent, double side) {
    const double count = std::ceil(extent / side);
    if (!(count > 1.0)) {
        return 1;
    }
    return static_cast<int>(std::min(count, static_cast<double>(maxBucketsPerAxis)));
}

// Buckets per world unit for count buckets over the extent; any finite scale serves when
// the extent is too small to divide.
double bucketsPerUnit(int count, double extent) {
    const double scale = count / extent;
    return std::isfinite(scale) ? scale : 1.0;
}

}  // namespace

ReferenceTerrain::ReferenceTerrain(const std::vector<MeshRecord>& records)
    : ReferenceTerrain(trianglesOf(records)) {}

ReferenceTerrain::ReferenceTerrain(std::vector<SweepTriangle> list) : triangles(std::move(list)) {
    boxes.reserve(triangles.size());
    for (const SweepTriangle& tri : triangles) {
        Box box{tri.corner[0], tri.corner[0]};
        for (const Vector3d& c : tri.corner) {
            box.low = {std::min(box.low.x, c.x), std::min(box.low.y, c.y),
                       std::min(box.low.z, c.z)};
            box.high = {std::max(box.high.x, c.x), std::max(box.high.y, c.y),
                        std::max(box.high.z, c.z)};
        }
        boxes.push_back(box);
    }

    // The grid spans the finite boxes in x and z; without any, or when their span
    // overflows, every query goes through every triangle.
    double lowX = infinity;
    double highX = -infinity;
    double lowZ = infinity;
    double highZ = -infinity;
    std::size_t finiteCount = 0;
    for (const Box& box : boxes) {
        if (isFinite(box.low) && isFinite(box.high)) {
            lowX = std::min(lowX, box.low.x);
            highX = std::max(highX, box.high.x);
            lowZ = std::min(lowZ, box.low.z);
            highZ = std::max(highZ, box.high.z);
            ++finiteCount;
        }
    }
    const double extentX = highX - lowX;
    const double extentZ = highZ - lowZ;
    gridded = std::isfinite(extentX) && std::isfinite(extentZ);
    if (!gridded) {
        return;
    }

    // About one bucket per triangle, square where both extents allow it.
    const double wanted = static_cast<double>(finiteCount);
    double side = std::sqrt(extentX * extentZ / wanted);
    if (!(side > 0.0)) {
        // A strip along one axis, or a single point.
        side = std::max(extentX, extentZ) / wanted;
    }
    columns = bucketsAlong(extentX, side);
    rows = bucketsAlong(extentZ, side);
    gridLowX = lowX;
    gridLowZ = lowZ;
    bucketsPerX = bucketsPerUnit(columns, extentX);
    bucketsPerZ = bucketsPerUnit(rows, extentZ);

    // The buckets that the box of triangle i overlaps, if it goes into buckets at all.
    const auto spanOf = [&](std::size_t i, int& column0, int& column1, int& row0, int& row1) {
        const Box& box = boxes[i];
        if (!isFinite(box.low) || !isFinite(box.high)) {
            return false;
        }
        column0 = columnOf(box.low.x);
        column1 = columnOf(box.high.x);
        row0 = rowOf(box.low.z);
        row1 = rowOf(box.high.z);
        const double covered =
            static_cast<double>(column1 - column0 + 1) * static_cast<double>(row1 - row0 + 1);
        return covered <= maxBucketsOfATriangle;
    };

    // Count each bucket's triangles, then list them in ascending order.
    const std::size_t buckets = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    bucketStart.assign(buckets + 1, 0);
    int column0 = 0;
    int column1 = 0;
    int row0 = 0;
    int row1 = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (!spanOf(i, column0, column1, row0, row1)) {
            apart.push_back(i);
            continue;
        }
        for (int row = row0; row <= row1; ++row) {
            for (int column = column0; column <= column1; ++column) {
                ++bucketStart[static_cast<std::size_t>(row) * columns + column + 1];
            }
        }
    }
    std::partial_sum(bucketStart.begin(), bucketStart.end(), bucketStart.begin());
    bucketMembers.resize(bucketStart.back());
    std::vector<std::size_t> next(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (!spanOf(i, column0, column1, row0, row1)) {
            continue;
        }
        for (int row = row0; row <= row1; ++row) {
            for (int column = column0; column <= column1; ++column) {
                bucketMembers[next[static_cast<std::size_t>(row) * columns + column]++] = i;
            }
        }
    }
}

int ReferenceTerrain::columnOf(double x) const {
    // x is finite, so the scaled offset is a number, if perhaps an infinite one.
    const double at = std::floor((x - gridLowX) * bucketsPerX);
    return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(columns - 1)));
}

int ReferenceTerrain::rowOf(double z) const {
    const double at = std::floor((z - gridLowZ) * bucketsPerZ);
    return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(rows - 1)));
}

std::vector<std::size_t> ReferenceTerrain::near(const Box& region) const {
    const bool finiteRegion = std::isfinite(region.low.x) && std::isfinite(region.high.x) &&
                              std::isfinite(region.low.z) && std::isfinite(region.high.z);
    if (gridded && finiteRegion) {
        // The buckets between those of the region's ends. A box that meets the region
        // holds a point of it, whose bucket lies there and among the box's own; when the
        // region is turned inside out (low above high), a box that meets it spans it and
        // so overlaps the buckets of both ends.
        const int column0 = std::min(columnOf(region.low.x), columnOf(region.high.x));
        const int column1 = std::max(columnOf(region.low.x), columnOf(region.high.x));
        const int row0 = std::min(rowOf(region.low.z), rowOf(region.high.z));
        const int row1 = std::max(rowOf(region.low.z), rowOf(region.high.z));
        const double covered =
            static_cast<double>(column1 - column0 + 1) * static_cast<double>(row1 - row0 + 1);
        if (covered <= fullScanShare * static_cast<double>(columns) * rows) {
            std::vector<std::size_t> found = apart;
            for (int row = row0; row <= row1; ++row) {
                const std::size_t first = static_cast<std::size_t>(row) * columns;
                found.insert(found.end(), bucketMembers.begin() + bucketStart[first + column0],
                             bucketMembers.begin() + bucketStart[first + column1 + 1]);
            }
            // A triangle is in every bucket its box overlaps; each counts once, and in the
            // order of the plain scan, on which the choice between ties depends.
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            return found;
        }
    }
    // Otherwise every triangle.
    std::vector<std::size_t> all(triangles.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

double ReferenceTerrain::clearance(Vector3d p, double reach) const {
    // The boxes within reach of p lie within reach of it in x and z, rounding aside.
    const double widened =
        reach + clearanceWidening * (std::fabs(p.x) + std::fabs(p.z) + std::fabs(reach)) +
        clearanceLeastWidening;
    const Box region{{p.x - widened, p.y, p.z - widened}, {p.x + widened, p.y, p.z + widened}};
    double nearest = infinity;
    for (std::size_t i : near(region)) {
        if (distanceToBox(boxes[i].low, boxes[i].high, p) <= reach) {
            nearest = std::min(nearest, distanceToTriangle(triangles[i], p));
        }
    }
    return nearest;
}

ReferenceTerrain::Box ReferenceTerrain::reachOf(const SweepQuery& q, double reach) {
    return {{std::min(q.start.x, q.end.x) - reach, std::min(q.start.y, q.end.y) - reach,
             std::min(q.start.z, q.end.z) - reach},
            {std::max(q.start.x, q.end.x) + reach, std::max(q.start.y, q.end.y) + reach,
             std::max(q.start.z, q.end.z) + reach}};
}

bool ReferenceTerrain::mayReach(std::size_t i, const Box& region) const {
    const Box& box = boxes[i];
    return box.low.x <= region.high.x && box.high.x >= region.low.x && box.low.y <= region.high.y &&
           box.high.y >= region.low.y && box.low.z <= region.high.z && box.high.z >= region.low.z;
}

double ReferenceTerrain::cornerEntryTime(const SweepQuery& q,
                                         const std::function<double(Vector3d)>& reach,
                                         double maxReachBeyond) const {
    const Box region = reachOf(q, q.radius + maxReachBeyond);
    double earliest = 1.0;
    for (std::size_t i : near(region)) {
        if (!mayReach(i, region)) {
            continue;
        }
        for (const Vector3d& corner : triangles[i].corner) {
            earliest = std::min(earliest, pointEntryTime(corner, q, reach(corner)));
        }
    }
    return earliest;
}

SweepResult ReferenceTerrain::sweep(const SweepQuery& q, SweepRules rules) const {
    const Box region = reachOf(q, q.radius);
    SweepResult result;
    for (std::size_t i : near(region)) {
        // A triangle whose box the swept sphere misses cannot be touched.
        if (!mayReach(i, region)) {
            continue;
        }
        SweepResult one = sweepTriangle(triangles[i], q, rules);
        if (one.startInside) {
            result.startInside = true;
            result.contact = SweepContact{};
            return result;
        }
        SweepContact& c = one.contact;
        if (c.feature == SweepFeature::none) {
            continue;
        }
        c.triangle = i;
        SweepContact& best = result.contact;
        const bool none = best.feature == SweepFeature::none;
        const bool earlier = c.t < best.t - simultaneous;
        const bool sameMoment = std::fabs(c.t - best.t) <= simultaneous;
        if (none || earlier || (sameMoment && c.borderDistance > best.borderDistance)) {
            best = c;
        }
    }
    return result;
}

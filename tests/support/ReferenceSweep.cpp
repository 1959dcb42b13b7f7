#include "support/ReferenceSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
}

double ReferenceTerrain::clearance(Vector3d p, double reach) const {
    double nearest = infinity;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (distanceToBox(boxes[i].low, boxes[i].high, p) <= reach) {
            nearest = std::min(nearest, distanceToTriangle(triangles[i], p));
        }
    }
    return nearest;
}

bool ReferenceTerrain::mayReach(std::size_t i, const SweepQuery& q, double reach) const {
    // The box that a sphere of radius reach fills along the path.
    const Box& box = boxes[i];
    return box.low.x <= std::max(q.start.x, q.end.x) + reach &&
           box.high.x >= std::min(q.start.x, q.end.x) - reach &&
           box.low.y <= std::max(q.start.y, q.end.y) + reach &&
           box.high.y >= std::min(q.start.y, q.end.y) - reach &&
           box.low.z <= std::max(q.start.z, q.end.z) + reach &&
           box.high.z >= std::min(q.start.z, q.end.z) - reach;
}

double ReferenceTerrain::cornerEntryTime(const SweepQuery& q,
                                         const std::function<double(Vector3d)>& reach,
                                         double maxReachBeyond) const {
    double earliest = 1.0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        if (!mayReach(i, q, q.radius + maxReachBeyond)) {
            continue;
        }
        for (const Vector3d& corner : triangles[i].corner) {
            earliest = std::min(earliest, pointEntryTime(corner, q, reach(corner)));
        }
    }
    return earliest;
}

SweepResult ReferenceTerrain::sweep(const SweepQuery& q, SweepRules rules) const {
    SweepResult result;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        // A triangle whose box the swept sphere misses cannot be touched.
        if (!mayReach(i, q, q.radius)) {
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

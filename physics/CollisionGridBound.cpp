#include <algorithm>
#include <cassert>
#include <cmath>

#include "physics/CollisionGrid.h"
#include "physics/SearchErrorBounds.h"

// Whether the segment comes within a triangle's growth, and the lower bound on the time of
// its earliest contact (docs/collision-search.md, I4 and I8).

using namespace searchError;

double CollisionGrid::contactTimeLowerBound(const TriangleBox& box, const Query& query, double grow,
                                            double widened) {
    assert(widened >= grow);
    // Two windows of time at once, as they share every product: [enter[0], leave[0]] for
    // the growth, which decides whether the triangle is listed, and the wider
    // [enter[1], leave[1]] for the widened growth, which gives the bound. Rounding is
    // monotone, so the wider window holds the other one and is never empty when it is not.
    constexpr int windows = 2;
    const double pad[windows] = {grow, widened};
    double enter[windows] = {0.0, 0.0};
    double leave[windows] = {1.0, 1.0};

    // Each step below keeps the times at which offset + t * rate, a coordinate of the
    // centre, lies within the growth (times scale, plus rounding) of lo .. hi, where every
    // point farther out is farther than the growth from the triangle; it tells whether
    // the listing window is still open. inverse is 1 / rate.
    const auto keepWithin = [&](double offset, double rate, double inverse, double lo, double hi,
                                double scale, double rounding) {
        if (rate == 0.0) {
            const double room = pad[0] * scale + rounding;
            return offset >= lo - room && offset <= hi + room;
        }
        for (int w = 0; w < windows; ++w) {
            const double room = pad[w] * scale + rounding;
            const double tLo = (lo - room - offset) * inverse;
            const double tHi = (hi + room - offset) * inverse;
            enter[w] = std::max(enter[w], std::min(tLo, tHi));
            leave[w] = std::min(leave[w], std::max(tLo, tHi));
        }
        return enter[0] <= leave[0] + timeRounding;
    };
    // The same with nothing below hi.
    const auto keepBelow = [&](double offset, double rate, double hi, double scale,
                               double rounding) {
        if (rate == 0.0) {
            return offset <= hi + pad[0] * scale + rounding;
        }
        const double inverse = 1.0 / rate;
        for (int w = 0; w < windows; ++w) {
            const double t = (hi + pad[w] * scale + rounding - offset) * inverse;
            if (rate > 0.0) {
                leave[w] = std::min(leave[w], t);
            } else {
                enter[w] = std::max(enter[w], t);
            }
        }
        return enter[0] <= leave[0] + timeRounding;
    };
    const auto keepWithinSlab = [&](int a) {
        return keepWithin(query.start[a], query.delta[a], query.inverseDelta[a], box.lo[a],
                          box.hi[a], 1.0, query.slabRounding[a]);
    };

    // The slabs of the vertex box first, which need no product with a stored direction;
    // then the half-space across the longest edge, which the triangle lies in, and the
    // band along the normal that holds it. (The lengths of the side and of the normal
    // differ from 1 by their steps: directionScale covers it.) Each step narrows the
    // windows by a max and a min of its own, so the order changes no bound and no listing,
    // only the work: with the slabs first, drops and sweeps over the four benchmark sets
    // took 2-5 % less time (Pace/, medians of 3 interleaved runs).
    if (!keepWithinSlab(0) || !keepWithinSlab(2) || !keepWithinSlab(1) ||
        !keepBelow(alongDirection(box.side, query.start), alongDirection(box.side, query.delta),
                   box.sideHi, directionScale, query.bandRounding)) {
        return HUGE_VAL;
    }
    const double dh = alongDirection(box.normal, query.delta);
    if (!keepWithin(alongDirection(box.normal, query.start), dh, 1.0 / dh, box.planeLo, box.planeHi,
                    directionScale, query.bandRounding)) {
        return HUGE_VAL;
    }
    return enter[1] - timeRounding;
}

bool CollisionGrid::nearEachBound(const TriangleBox& box, const Query& query, double grow) {
    // Whether offset + t * rate, a coordinate of the centre, lies within room of lo .. hi
    // for some t in [0, 1]: for a linear function, whether its two ends are not both
    // beyond the same side. The rooms are those of contactTimeLowerBound, and in exact
    // arithmetic a segment inside all three at one time is inside each at some time, so
    // this leaves out no triangle that the window keeps. Its one rounding, of
    // offset + rate, is a few double epsilons of the magnitudes of which the rooms take
    // 1e-12 (positionRounding); it divides nothing, so it needs no timeRounding.
    const auto within = [](double offset, double rate, double lo, double hi, double room) {
        const double end = offset + rate;
        return std::min(offset, end) <= hi + room && std::max(offset, end) >= lo - room;
    };
    const auto withinSlab = [&](int a) {
        return within(query.start[a], query.delta[a], box.lo[a], box.hi[a],
                      grow + query.slabRounding[a]);
    };
    const double directionRoom = grow * directionScale + query.bandRounding;
    const double side = alongDirection(box.side, query.start);
    return std::min(side, side + alongDirection(box.side, query.delta)) <=
               box.sideHi + directionRoom &&
           withinSlab(0) && withinSlab(2) &&
           within(alongDirection(box.normal, query.start), alongDirection(box.normal, query.delta),
                  box.planeLo, box.planeHi, directionRoom) &&
           withinSlab(1);
}

bool CollisionGrid::boundIfReached(const TriangleBox& box, const Query& query, Candidate& out) {
    if (box.unbounded) {
        out = {box.index, true, 0.0};
        return true;
    }
    // A segment that never comes within the growth of the triangle gets no contact from any
    // of its tests: the triangle is not listed at all. The bound comes from the growth with
    // its margins widened by earliestContactSafety; a short segment takes none.
    const double grow = growth(box, query);
    double bound = 0.0;
    if (query.takesBounds) {
        const double widened =
            query.radius + earliestContactSafety * std::max(grow - query.radius, 0.0);
        bound = contactTimeLowerBound(box, query, grow, widened);
    } else if (!nearEachBound(box, query, grow)) {
        bound = HUGE_VAL;
    }
    if (bound == HUGE_VAL) {
        return false;
    }
    out = {box.index, false, bound};
    return true;
}

void CollisionGrid::addIfReached(const TriangleBox& box, const Query& query,
                                 std::vector<Candidate>& out) {
    Candidate candidate;
    if (boundIfReached(box, query, candidate)) {
        out.push_back(candidate);
    }
}

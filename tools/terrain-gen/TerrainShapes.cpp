#include "TerrainShapes.h"

#include <algorithm>
#include <cmath>

// A deterministic pseudo-random number in [0, 1) for the grid point (i, j) and one of
// several independent streams: the same point gives the same number whatever the order
// in which points are visited (splitmix64 of the mixed key).
double unitRandom(std::uint64_t seed, std::uint64_t stream, std::int64_t i, std::int64_t j) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + stream * 0xBF58476D1CE4E5B9ull +
                      static_cast<std::uint64_t>(i) * 0x94D049BB133111EBull +
                      static_cast<std::uint64_t>(j) * 0xD6E8FEB86659FD93ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

namespace {

// The terraces: heights in steps of this fraction of the half-width (times the amplitude),
// about 2 for the default width, so that a riser over one cell of about 0.9 has a slope
// of about 2.2 whatever the size of the terrain.
constexpr double terraceStepPerHalfWidth = 0.09;
// The flat top of the terraces' rim: a ring this wide along the border (in units), or a
// tenth of the half-width on a small terrain; wide enough to hold the grid line next to
// the border when the spacing is at most this minus the 0.45 by which the default grid's
// z border falls short of W, and from 21, the edge of the respawn square, for the
// default half-width.
constexpr double terraceRimWidth = 1.5;


double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}


// Gently rolling hills, at most 0.3 high times the amplitude, slopes below about 0.16.
double rollingHills(const GridPoint& p, const ShapeContext& c) {
    const double* f = c.phase;
    const double hills = 0.5 * std::sin(0.31 * p.x + f[0]) * std::sin(0.27 * p.z + f[1]) +
                         0.3 * std::sin(0.53 * p.x + 0.41 * p.z + f[2]) +
                         0.2 * std::cos(0.71 * p.x - 0.63 * p.z + f[3]);
    return 0.3 * c.options.amplitude * hills;
}

// What keeps a ball on the terrain: a shallow bowl; from 13 units out (in the larger of
// |x| and |z|) a band that rises with slope 0.3, so that a ball bouncing there is sent
// back in; and a steep rim along the border, outside the square [-21, 21].
double bowlBandAndRim(const GridPoint& p, const ShapeContext& c) {
    const double w = c.options.halfWidth;
    const double bowl = 0.5 * (p.x * p.x + p.z * p.z) / (w * w);
    const double border = std::max(std::fabs(p.x), std::fabs(p.z));
    // A ramp of slope 1 from 13 on, rounded over its first two units.
    const double d = border - 13.0;
    const double ramp = d <= 0.0 ? 0.0 : d < 2.0 ? d * d / 4.0 : d - 1.0;
    const double rim = 2.5 * smoothstep(w - 1.8, w - 0.45, border);
    return bowl + 0.3 * ramp + rim;
}

// Level terraces: square rings about the centre (by the larger of |x| and |z|), each one
// flat at its own height, rising by one step from ring to ring towards the border, where a
// flat-topped rim one step above the outer ring keeps the ball in. A ring's height is the
// same number at each of its points, so that a flat is exactly level and its edges along
// x and z are exactly along the axes; the risers are the cells between two rings.
double terraces(const GridPoint& p, const ShapeContext& c) {
    const double w = c.options.halfWidth;
    const double border = std::max(std::fabs(p.x), std::fabs(p.z));
    const double rimStart = w - std::min(terraceRimWidth, 0.1 * w);
    const int level = border >= rimStart               ? 3
                      : border >= 2.0 / 3.0 * rimStart ? 2
                      : border >= 1.0 / 3.0 * rimStart ? 1
                                                       : 0;
    return level * (terraceStepPerHalfWidth * w * c.options.amplitude);
}

// The shapes, by name. Each is a height over the grid point; add one here to offer it.
}  // namespace

const std::map<std::string, std::pair<std::string, HeightFunction>>& shapes() {
    static const std::map<std::string, std::pair<std::string, HeightFunction>> table = {
        {"rolling",
         {"gently rolling hills in a shallow bowl, a band rising towards the border and a raised "
          "rim (the default)",
          [](const GridPoint& p, const ShapeContext& c) {
              return rollingHills(p, c) + bowlBandAndRim(p, c);
          }}},
        {"flat",
         {"a flat square at height 0", [](const GridPoint&, const ShapeContext&) { return 0.0; }}},
        {"tilted",
         {"a plane rising along x and z (0.15 and 0.1 times the amplitude)",
          [](const GridPoint& p, const ShapeContext& c) {
              return c.options.amplitude * (0.15 * p.x + 0.1 * p.z);
          }}},
        {"valley",
         {"a V-shaped valley along the z axis, sides of slope 0.4 times the amplitude",
          [](const GridPoint& p, const ShapeContext& c) {
              return c.options.amplitude * 0.4 * std::fabs(p.x);
          }}},
        {"spikes",
         {"rolling hills with steep spikes up to 3 times the amplitude at one point in 12",
          [](const GridPoint& p, const ShapeContext& c) {
              const bool spike = unitRandom(c.options.seed, 1, p.i, p.j) < 1.0 / 12.0;
              const double height =
                  spike ? 3.0 * c.options.amplitude * unitRandom(c.options.seed, 2, p.i, p.j) : 0.0;
              return rollingHills(p, c) + bowlBandAndRim(p, c) + height;
          }}},
        {"terraces",
         {"level square terraces at three heights rising towards the border, joined by steep "
          "risers one cell wide, inside a rim with a flat top (steps of 0.09 W times the "
          "amplitude)",
          terraces}},
    };
    return table;
}

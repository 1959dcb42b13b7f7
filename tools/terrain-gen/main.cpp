// terrain-gen: writes a terrain in the mesh-file format, the same bytes for the same
// options on every run.
//
// The terrain is a height field over a grid of quads, two triangles per quad. The grid
// comes either from a triangle count (square quads, 25 quads across per tile column) or
// from --columns and --rows (any counts, spanning [-W, W] in x and z, so that the
// spacing need not be a round number and cells need not be square).
//
// Triangles are written tile by tile: a tile is 7 rows of 25 quads, 350 triangles, so
// that each patch of 350 records that the loader makes is a compact rectangle and its
// bounding box means something. The default, 4900 triangles, is a grid of 50 x 49 quads
// tiled 2 x 7, from -22.5 to 22.5 in x and -22.05 to 22.05 in z. Where the tiles do not
// fill whole patches (a column count that 25 does not divide), the tiles of a band share
// its width about equally (and the bands of a grid of given rows share its height), a
// patch runs on into the next tile, and the bands turn at the ends so that it runs on
// next to itself.
//
// Every record is written P Q R with (P - Q) x (R - Q) pointing up (+y), and every grid
// point is formatted once, so a corner shared by several triangles has the same digits in
// every record that uses it.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <optional>
#include <vector>

#include "../ParseCommandLine.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Quads per tile across (x) and rows per tile (z): one tile is one patch of 350 triangles.
constexpr int tileQuadsAcross = 25;
constexpr int tileRows = 7;
// Records per patch of the loader.
constexpr long long patchRecords = 350;
static_assert(2 * tileQuadsAcross * tileRows == patchRecords, "a full tile is one patch");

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
// The most quads a grid of --columns and --rows may have: as many triangles as --triangles
// allows.
constexpr int maxGridQuads = 50000000;

struct Options {
    std::string shape = "rolling";
    long long triangles = 4900;
    std::uint64_t seed = 1;
    double amplitude = 1.0;
    double halfWidth = 22.5;
    int columns = 0;  // quads along x; with rows, instead of the triangle count
    int rows = 0;     // quads along z
    // Added to every x and z before it is written; the heights are those of the terrain
    // at its own place.
    double offsetX = 0.0;
    double offsetZ = 0.0;
    std::string output;
};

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

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// What a height function sees of one grid point.
struct GridPoint {
    double x;
    double z;
    int i;  // column of grid points, from 0
    int j;  // row of grid points, from 0
};

// The settings every shape may read.
struct ShapeContext {
    const Options& options;
    double phase[4];  // phases of the rolling hills, from the seed
};

using HeightFunction = std::function<double(const GridPoint&, const ShapeContext&)>;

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

// One record per line: nine numbers, the points P, Q, R.
void writeRecord(std::ostream& out, const std::string& p, const std::string& q,
                 const std::string& r) {
    out << p << ' ' << q << ' ' << r << '\n';
}

std::string formatPoint(double x, double y, double z) {
    char text[128];
    auto fixed = [](double v) {
        // Rounded to six decimals; a value that rounds to zero is written without a sign.
        char digits[48];
        std::snprintf(digits, sizeof digits, "%.6f", v);
        std::string s(digits);
        if (s == "-0.000000") {
            s = "0.000000";
        }
        return s;
    };
    std::snprintf(text, sizeof text, "%s %s %s", fixed(x).c_str(), fixed(y).c_str(),
                  fixed(z).c_str());
    return text;
}

// One triangle that covers the square [-w, w] in x and z: its hypotenuse runs outside
// the square's far corner.
void writeSingleTriangle(std::ostream& out, const Options& options) {
    const double w = options.halfWidth;
    const double dx = options.offsetX;
    const double dz = options.offsetZ;
    const std::string q = formatPoint(-w + dx, 0.0, -w + dz);
    const std::string p = formatPoint(-w + dx, 0.0, 3.5 * w + dz);
    const std::string r = formatPoint(3.5 * w + dx, 0.0, -w + dz);
    writeRecord(out, p, q, r);
}

// The quads to write: how many across (x) and along (z), where the first grid point lies
// and the spacing in x and z; how many records, which may leave the last row incomplete;
// and how the rows form bands of tiles.
struct Grid {
    int columns;
    int rows;
    double xStart;
    double zStart;
    double xCell;
    double zCell;
    long long triangles;
    // Bands of about equal height, at most 7 rows: a grid of given rows has no short
    // last band, a strip across the whole width whose patch would be long and thin. A grid
    // made from a count has bands of 7 rows and the rest, where the count ends.
    bool evenBands;
};

// The grid for the requested count: square quads, tiles of 25 x 7 quads, as many tile
// columns as make the grid about square; the rows are as many as the count needs, and
// the last ones may be incomplete when the count does not fill them.
Grid gridForCount(const Options& options) {
    const long long quads = (options.triangles + 1) / 2;
    const int tileColumns = std::max(
        1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(quads)) / tileQuadsAcross)));
    const int columns = tileColumns * tileQuadsAcross;
    const int rows = static_cast<int>((quads + columns - 1) / columns);
    const double cell = 2.0 * options.halfWidth / columns;
    return {.columns = columns,
            .rows = rows,
            .xStart = -options.halfWidth,
            .zStart = -0.5 * cell * rows,
            .xCell = cell,
            .zCell = cell,
            .triangles = options.triangles,
            .evenBands = false};
}

// The grid of the given columns and rows over [-W, W] in x and z.
Grid gridForColumnsAndRows(const Options& options) {
    const double w = options.halfWidth;
    return {.columns = options.columns,
            .rows = options.rows,
            .xStart = -w,
            .zStart = -w,
            .xCell = 2.0 * w / options.columns,
            .zCell = 2.0 * w / options.rows,
            .triangles = 2LL * options.columns * options.rows,
            .evenBands = true};
}

// Where part k of n parts of about equal size begins when count things are shared out.
int evenShare(int k, int count, int n) {
    return static_cast<int>(static_cast<long long>(k) * count / n);
}

void writeGrid(std::ostream& out, const Options& options, const Grid& grid,
               const HeightFunction& height) {
    ShapeContext context{options, {}};
    for (int k = 0; k < 4; ++k) {
        context.phase[k] = 2.0 * pi * unitRandom(options.seed, 0, k, 0);
    }

    // Format every grid point once.
    const int columns = grid.columns;
    std::vector<std::string> points(static_cast<std::size_t>(columns + 1) * (grid.rows + 1));
    auto at = [&](int i, int j) -> std::string& {
        return points[static_cast<std::size_t>(j) * (columns + 1) + i];
    };
    for (int j = 0; j <= grid.rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const GridPoint p{grid.xStart + grid.xCell * i, grid.zStart + grid.zCell * j, i, j};
            at(i, j) =
                formatPoint(p.x + options.offsetX, height(p, context), p.z + options.offsetZ);
        }
    }

    // Quad (i, j) has corners a = (i, j), b = (i + 1, j), c = (i + 1, j + 1), d = (i, j + 1),
    // x growing with i and z with j. Since z x x = +y, the record d a b ((d - a) along +z,
    // (b - a) along +x) faces up, and so does b c d.
    const int tileColumns = (columns + tileQuadsAcross - 1) / tileQuadsAcross;
    long long written = 0;
    bool leftToRight = true;
    const int bandCount = (grid.rows + tileRows - 1) / tileRows;
    for (int band = 0; band < bandCount; ++band) {
        const int bandStart =
            grid.evenBands ? evenShare(band, grid.rows, bandCount) : band * tileRows;
        const int bandEnd = grid.evenBands ? evenShare(band + 1, grid.rows, bandCount)
                                           : std::min(grid.rows, bandStart + tileRows);
        // A band that begins a patch runs from the left; one that continues the patch of
        // the band below runs back from the side where that band ended, tiles and rows
        // alike, so that the patch's box stays small.
        leftToRight = written % patchRecords == 0 || !leftToRight;
        for (int t = 0; t < tileColumns; ++t) {
            const int tile = leftToRight ? t : tileColumns - 1 - t;
            // Tiles of about equal width, none wider than 25: all 25 wide when 25 divides
            // the columns.
            const int first = evenShare(tile, columns, tileColumns);
            const int width = evenShare(tile + 1, columns, tileColumns) - first;
            for (int j = bandStart; j < bandEnd; ++j) {
                for (int s = 0; s < width; ++s) {
                    const int i = leftToRight ? first + s : first + width - 1 - s;
                    if (written < grid.triangles) {
                        writeRecord(out, at(i, j + 1), at(i, j), at(i + 1, j));
                        ++written;
                    }
                    if (written < grid.triangles) {
                        writeRecord(out, at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
                        ++written;
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{
        "Writes a deterministic terrain in the mesh-file format (nine numbers per "
        "triangle, one triangle per line)."};
    std::string shapeHelp = "terrain shape:";
    std::vector<std::string> shapeNames{"single"};
    for (const auto& [name, entry] : shapes()) {
        shapeHelp += "\n  " + name + ": " + entry.first;
        shapeNames.push_back(name);
    }
    shapeHelp += "\n  single: one large flat triangle over the whole square (1 triangle)";
    app.add_option("--shape", options.shape, shapeHelp)
        ->check(CLI::IsMember(shapeNames))
        ->capture_default_str();
    auto* count = app.add_option("--triangles", options.triangles,
                                 "number of triangles (any count from 1; 350 per patch)")
                      ->check(CLI::Range(1LL, 100000000LL))
                      ->capture_default_str();
    app.add_option("--seed", options.seed, "seed of the hill phases and the spikes")
        ->capture_default_str();
    app.add_option("--amplitude", options.amplitude, "scale of the heights")
        ->check(CLI::Range(-100.0, 100.0))
        ->capture_default_str();
    app.add_option("--half-width", options.halfWidth,
                   "the grid runs from -W to W in x (and about as far in z; with --columns "
                   "and --rows exactly as far)")
        ->check(CLI::Range(0.001, 10000.0))
        ->capture_default_str();
    auto* columns =
        app.add_option("--columns", options.columns,
                       "quads along x, with --rows instead of --triangles: a grid of columns x "
                       "rows quads over [-W, W] in x and z, 2 x columns x rows triangles")
            ->check(CLI::Range(1, maxGridQuads));
    auto* rows = app.add_option("--rows", options.rows, "quads along z, with --columns")
                     ->check(CLI::Range(1, maxGridQuads));
    std::vector<double> offset;
    app.add_option("--offset", offset,
                   "DX DZ: moves the terrain by DX along x and DZ along z (the heights stay "
                   "those of the terrain at its own place)")
        ->expected(2);
    app.add_option("-o,--output", options.output, "file to write (default: standard output)");
    app.footer(
        "exit status: 0 written; 1 the file cannot be written or the memory runs out (one "
        "line on standard error says why); 2 the options cannot be used");
    if (const std::optional<int> status = parseCommandLine(app, argc, argv)) {
        return *status;
    }
    if (offset.size() == 2) {
        // Written with six decimals, a coordinate beyond this many units has more digits
        // than a float keeps.
        constexpr double largestOffset = 1e7;
        for (const double d : offset) {
            if (!(std::fabs(d) <= largestOffset)) {
                std::cerr << "terrain-gen: --offset " << d << " is not a number from "
                          << -largestOffset << " to " << largestOffset << '\n';
                return 2;
            }
        }
        options.offsetX = offset[0];
        options.offsetZ = offset[1];
    }

    if (options.shape == "single" && count->count() > 0 && options.triangles != 1) {
        std::cerr << "terrain-gen: the shape single has exactly one triangle\n";
        return 2;
    }
    const bool gridGiven = columns->count() > 0 || rows->count() > 0;
    if (gridGiven) {
        if (columns->count() == 0 || rows->count() == 0) {
            std::cerr << "terrain-gen: --columns and --rows go together: give both, or neither "
                         "for a grid made from --triangles\n";
            return 2;
        }
        if (count->count() > 0) {
            std::cerr << "terrain-gen: --triangles cannot be given with --columns and --rows: "
                         "the grid has 2 x columns x rows triangles\n";
            return 2;
        }
        if (options.shape == "single") {
            std::cerr << "terrain-gen: the shape single has no grid: leave out --columns and "
                         "--rows\n";
            return 2;
        }
        if (static_cast<long long>(options.columns) * options.rows > maxGridQuads) {
            std::cerr << "terrain-gen: " << options.columns << " x " << options.rows
                      << " quads are too many: at most " << maxGridQuads << '\n';
            return 2;
        }
    }

    std::ofstream file;
    if (!options.output.empty()) {
        errno = 0;
        file.open(options.output, std::ios::binary);
        if (!file) {
            std::cerr << "terrain-gen: cannot write " << options.output << ": "
                      << std::strerror(errno != 0 ? errno : EIO) << '\n';
            return 1;
        }
    }
    std::ostream& out = options.output.empty() ? std::cout : file;
    errno = 0;

    if (options.shape == "single") {
        writeSingleTriangle(out, options);
    } else {
        const Grid grid = gridGiven ? gridForColumnsAndRows(options) : gridForCount(options);
        // Every grid point is formatted before the first record is written.
        try {
            writeGrid(out, options, grid, shapes().at(options.shape).second);
        } catch (const std::bad_alloc&) {
            std::cerr << "terrain-gen: not enough memory for the " << grid.columns << " x "
                      << grid.rows << " grid points' text\n";
            return 1;
        }
    }
    // errno keeps the reason of the last write that failed, if the library set one.
    out.flush();
    if (options.output.empty() ? !out : !(file.close(), file)) {
        std::cerr << "terrain-gen: writing "
                  << (options.output.empty() ? std::string("standard output") : options.output)
                  << " failed" << (errno != 0 ? std::string(": ") + std::strerror(errno) : "")
                  << '\n';
        return 1;
    }
    return 0;
}

#include "TerrainRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
// Quads per tile across (x) and rows per tile (z): one tile is one patch of 350 triangles.
constexpr int tileQuadsAcross = 25;
constexpr int tileRows = 7;
// Records per patch of the loader.
constexpr long long patchRecords = 350;
static_assert(2 * tileQuadsAcross * tileRows == patchRecords, "a full tile is one patch");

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

// Where part k of n parts of about equal size begins when count things are shared out.
int evenShare(int k, int count, int n) {
    return static_cast<int>(static_cast<long long>(k) * count / n);
}

}  // namespace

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

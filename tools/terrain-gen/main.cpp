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

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "../ParseCommandLine.h"

#include "TerrainGenOptions.h"
#include "TerrainRecords.h"
#include "TerrainShapes.h"

namespace {

// The most quads a grid of --columns and --rows may have: as many triangles as --triangles
// allows.
constexpr int maxGridQuads = 50000000;

// Whether the options go together, each value within what the output can carry; when
// they do not, one line on standard error says why. The arguments after the offset say
// which of --triangles, --columns and --rows were given.
bool usable(const Options& options, const std::vector<double>& offset, bool countGiven,
            bool columnsGiven, bool rowsGiven) {
    // Written with six decimals, a coordinate beyond this many units has more digits than
    // a float keeps.
    constexpr double largestOffset = 1e7;
    for (const double d : offset) {
        if (!(std::fabs(d) <= largestOffset)) {
            std::cerr << "terrain-gen: --offset " << d << " is not a number from " << -largestOffset
                      << " to " << largestOffset << '\n';
            return false;
        }
    }
    if (options.shape == "single" && countGiven && options.triangles != 1) {
        std::cerr << "terrain-gen: the shape single has exactly one triangle\n";
        return false;
    }
    if (!columnsGiven && !rowsGiven) {
        return true;
    }
    if (!columnsGiven || !rowsGiven) {
        std::cerr << "terrain-gen: --columns and --rows go together: give both, or neither "
                     "for a grid made from --triangles\n";
        return false;
    }
    if (countGiven) {
        std::cerr << "terrain-gen: --triangles cannot be given with --columns and --rows: "
                     "the grid has 2 x columns x rows triangles\n";
        return false;
    }
    if (options.shape == "single") {
        std::cerr << "terrain-gen: the shape single has no grid: leave out --columns and "
                     "--rows\n";
        return false;
    }
    if (static_cast<long long>(options.columns) * options.rows > maxGridQuads) {
        std::cerr << "terrain-gen: " << options.columns << " x " << options.rows
                  << " quads are too many: at most " << maxGridQuads << '\n';
        return false;
    }
    return true;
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
    const bool gridGiven = columns->count() > 0 || rows->count() > 0;
    if (!usable(options, offset, count->count() > 0, columns->count() > 0, rows->count() > 0)) {
        return 2;
    }
    if (offset.size() == 2) {
        options.offsetX = offset[0];
        options.offsetZ = offset[1];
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

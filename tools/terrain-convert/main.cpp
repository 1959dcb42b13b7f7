// terrain-convert: a terrain from a mesh or a height map in the program's mesh-file
// format, or the mesh-file format into OBJ or PLY to look at in other tools.
//
// The input's kind comes from its extension: .txt is our own mesh file; an extension that
// assimp reads (OBJ, glTF, PLY, STL, FBX, ...) is a mesh; anything else goes to GDAL as a
// height map (GeoTIFF, PNG, ESRI ASCII grid, ...). The output's extension picks its format:
// .txt, .obj or .ply. Every output is put into patch order (see PatchOrder.h).

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "ContainedConversion.h"
#include "ConversionExit.h"
#include "ConversionSummary.h"
#include "ConvertError.h"
#include "TerrainConversion.h"
#include "TerrainFiles.h"
#include "math/QuotedWord.h"
#include "../ParseCommandLine.h"

// Binds each option to a local variable, parses, checks what the parser cannot, then packs the
// values into a ConversionRequest and ConversionLimits for the conversion. Wrong usage ends the
// run with status 2 before any input is read; from there on conversionExitStatus supplies the
// status.
int main(int argc, char** argv) {
    CLI::App app{
        "Converts a mesh (OBJ, glTF, PLY, STL, FBX, ... through assimp) or a height map "
        "(GeoTIFF, PNG, ESRI ASCII grid, ... through GDAL) into the mesh-file format of "
        "trundleball (OUT.txt), or any of them into OBJ or PLY (OUT.obj, OUT.ply). The "
        "triangles are put in an order in which each patch of 350 is one small region.",
        "terrain-convert"};
    // CLI11 keeps references to the variables given to add_option and add_flag and fills them
    // during the parse, so they must live in this scope until then and hold their defaults
    // beforehand: capture_default_str copies the current value into the help.
    std::string input;
    std::string output;
    app.add_option("IN", input, "mesh, height map or mesh file (.txt) to read")->required();
    app.add_option("OUT", output, "file to write: .txt (mesh file), .obj or .ply")->required();
    std::string up = "y";
    app.add_option("--up", up, "a mesh's up axis, turned to +y (y or z)")
        ->check(CLI::IsMember({"y", "z"}))
        ->capture_default_str();
    double scale = 1.0;
    app.add_option("--scale", scale, "multiplies a mesh's coordinates")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    bool flip = false;
    app.add_flag("--flip", flip, "reverses a mesh's windings, for faces that point down");
    std::vector<double> cell;
    app.add_option("--cell", cell,
                   "world units between a height map's samples: one size for both ways, or "
                   "two, along a row (x) and from row to row (z) (default: from its "
                   "georeference, in metres for one in degrees, else 1)")
        ->expected(1, 2)
        ->check(CLI::PositiveNumber);
    bool fillHoles = false;
    app.add_flag("--fill-holes", fillHoles,
                 "fills a height map's cells without data from the samples around them "
                 "(GDAL's filling) instead of leaving them out");
    double heightScale = 1.0;
    app.add_option("--height-scale", heightScale, "multiplies a height map's samples")
        ->capture_default_str();
    bool centre = false;
    app.add_flag("--centre,--center", centre,
                 "moves the terrain's middle over the drop square (x = z = 0) and the highest "
                 "ground under the drop points to 8 (2 below the drop height 10), in double "
                 "before the one rounding to float, so that real coordinates stay exact");
    ConversionLimits limits;
    // Counted in GiB as a double so that the help shows the built-in limit in the option's unit
    // and fractions such as 0.5 are accepted; it is turned back into bytes after the parse. The
    // time limit needs no such step, as its option writes into limits directly.
    double memoryGiB = static_cast<double>(limits.memoryBytes) / (1 << 30);
    app.add_option("--memory-limit", memoryGiB,
                   "GiB of memory that reading and converting may take before they are "
                   "stopped (less where the shell's ulimit -v is lower)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--time-limit", limits.seconds,
                   "seconds that reading and converting may take before they are stopped")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.footer(
        "exit status: 0 written; 1 the input cannot be read or converted, or the output "
        "cannot be written (one line on standard error says why); 2 the command line is "
        "wrong");
    if (const std::optional<int> status = parseCommandLine(app, argc, argv)) {
        return *status;
    }
    // Gets its value from outputFormatOf and is read only when that returns true. Testing the name
    // here means that a wrong extension costs no conversion.
    TerrainFormat format;
    if (!outputFormatOf(output, format)) {
        std::cerr << "terrain-convert: " << quotedPath(output)
                  << ": the output's name must end in .txt (mesh file), .obj or .ply\n";
        return 2;
    }
    // The option has no range check, so zero and negative factors pass; only infinities and NaN
    // are refused here.
    if (!std::isfinite(heightScale)) {
        std::cerr << "terrain-convert: --height-scale must be a finite number\n";
        return 2;
    }

    // The cap comes before the multiplication because converting a double too large for size_t is
    // undefined: 1e9 GiB is about 1.07e18 bytes, which fits in 64 bits. An entry of 0.5 gives
    // 536870912.
    limits.memoryBytes = static_cast<std::size_t>(std::min(memoryGiB, 1.0e9) * (1 << 30));
    ConversionRequest request;
    request.input = input;
    // IsMember admits only "y" or "z", so the first character is the whole choice.
    request.mesh = MeshPlacement{up[0], scale, flip};
    // With one value front and back are the same element: --cell 2 sets both sizes to 2, --cell 2
    // 3 sets 2 along a row and 3 between rows. Without the option the request keeps its own
    // defaults.
    if (!cell.empty()) {
        request.heightMap.cellSize = cell.front();
        request.heightMap.rowCellSize = cell.back();
    }
    request.heightMap.heightScale = heightScale;
    request.heightMap.fillHoles = fillHoles;
    request.centre = centre;
    // The lambda captures main's locals by reference, so it has to run before main returns.
    return conversionExitStatus(
        input,
        [&] {
            // The output is written only once the whole conversion has returned, so an exception
            // from it leaves before writeTerrain; the summary likewise follows a write that
            // returned.
            const ConvertedTerrain converted = convertContained(request, limits);
            writeTerrain(output, format, converted.faces, std::cerr);
            std::cerr << conversionSummary(output, converted.faces, converted.move, centre)
                      << std::endl;
        },
        std::cerr);
}

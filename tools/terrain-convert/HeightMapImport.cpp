#include "HeightMapImport.h"

#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>

#include "ConvertError.h"
#include "Progress.h"
#include "math/QuotedWord.h"

namespace {

// Closes the dataset when the import ends, however it ends.
struct DatasetCloser {
    GDALDatasetH dataset;
    ~DatasetCloser() {
        if (dataset != nullptr) {
            GDALClose(dataset);
        }
    }
};

std::string lastGdalError() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && message[0] != '\0' ? message : "GDAL gives no reason";
}

float toFloat(double value, const std::string& path, long long column, long long row) {
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
        std::ostringstream text;
        text << quotedWord(path) << ": column " << column << ", row " << row << ": "
             << (std::isnan(value) ? std::string("the sample is not a number (NaN) and the raster "
                                                 "does not mark NaN as no data")
                                   : "the position or height " + std::to_string(value) +
                                         " is beyond the range of floats");
        throw ConvertError(text.str());
    }
    return static_cast<float>(value);
}

// The affine map from a sample's (column, row) to its x and z: x = x0 + i dx_i + j dx_j,
// z = z0 + i dz_i + j dz_j.
struct SampleGrid {
    double x0, dxi, dxj;
    double z0, dzi, dzj;
};

SampleGrid sampleGrid(GDALDatasetH dataset, const HeightMapPlacement& placement) {
    double g[6];
    const bool georeferenced = GDALGetGeoTransform(dataset, g) == CE_None &&
                               !(g[0] == 0 && g[1] == 1 && g[2] == 0 && g[3] == 0 &&
                                 g[4] == 0 && g[5] == 1);
    if (placement.cellSize || !georeferenced) {
        const double cell = placement.cellSize.value_or(1.0);
        return {0.0, cell, 0.0, 0.0, 0.0, cell};
    }
    // GDAL's transform gives the pixel's top left corner; a sample stands for the middle of
    // its pixel. North (the raster's y) is -z.
    return {g[0] + 0.5 * g[1] + 0.5 * g[2], g[1], g[2],
            -(g[3] + 0.5 * g[4] + 0.5 * g[5]), -g[4], -g[5]};
}

// A raster georeferenced in degrees of latitude and longitude (a geographic coordinate
// system) has its cells so many degrees apart, and the ground would be laid out in
// degrees beside heights in metres or feet: said in one line, with what to do about it.
// Nothing is changed: --cell gives the size in the heights' units.
void warnOfDegrees(GDALDatasetH dataset, const HeightMapPlacement& placement,
                   const std::string& path, std::ostream& err) {
    double g[6];
    if (placement.cellSize || GDALGetGeoTransform(dataset, g) != CE_None) {
        return;
    }
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    if (reference == nullptr || OSRIsGeographic(reference) == 0) {
        return;
    }
    err << "terrain-convert: " << quotedWord(path)
        << ": its georeference is in degrees (a geographic coordinate system), so the samples "
           "are laid out "
        << std::fabs(g[1]) << " degrees apart as world units beside heights in their own units; "
        << "give --cell with the distance between samples in the heights' units" << std::endl;
}

}  // namespace

std::vector<Face> importHeightMap(const std::string& path, const HeightMapPlacement& placement,
                                  std::ostream& err) {
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    DatasetCloser open{GDALOpen(path.c_str(), GA_ReadOnly)};
    CPLPopErrorHandler();
    if (open.dataset == nullptr) {
        throw ConvertError(quotedWord(path) + ": cannot read as a mesh or a height map: " +
                           lastGdalError());
    }
    const long long columns = GDALGetRasterXSize(open.dataset);
    const long long rows = GDALGetRasterYSize(open.dataset);
    if (GDALGetRasterCount(open.dataset) < 1 || columns < 2 || rows < 2) {
        throw ConvertError(quotedWord(path) + ": holds no triangles: a height map needs at least "
                                              "2 x 2 samples, this one has " +
                           std::to_string(columns) + " x " + std::to_string(rows));
    }
    GDALRasterBandH band = GDALGetRasterBand(open.dataset, 1);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    int hasScale = 0;
    int hasOffset = 0;
    const double bandScale = GDALGetRasterScale(band, &hasScale);
    const double bandOffset = GDALGetRasterOffset(band, &hasOffset);

    // One row of samples at a time, two rows kept: the memory is that of the triangles.
    std::vector<double> above(static_cast<std::size_t>(columns));
    std::vector<double> below(static_cast<std::size_t>(columns));
    auto readRow = [&](long long row, std::vector<double>& into) {
        CPLErrorReset();
        if (GDALRasterIO(band, GF_Read, 0, static_cast<int>(row), static_cast<int>(columns), 1,
                         into.data(), static_cast<int>(columns), 1, GDT_Float64, 0,
                         0) != CE_None) {
            throw ConvertError(quotedWord(path) + ": row " + std::to_string(row) +
                               " cannot be read: " + lastGdalError());
        }
    };
    auto missing = [&](double sample) {
        return hasNoData != 0 && (sample == noData || (std::isnan(noData) && std::isnan(sample)));
    };
    const SampleGrid grid = sampleGrid(open.dataset, placement);
    warnOfDegrees(open.dataset, placement, path, err);
    auto corner = [&](long long i, long long j, double sample) {
        const double height = (sample * (hasScale ? bandScale : 1.0) + (hasOffset ? bandOffset : 0.0)) *
                              placement.heightScale;
        const double x = grid.x0 + grid.dxi * static_cast<double>(i) + grid.dxj * static_cast<double>(j);
        const double z = grid.z0 + grid.dzi * static_cast<double>(i) + grid.dzj * static_cast<double>(j);
        return Vector3(toFloat(x, path, i, j), toFloat(height, path, i, j), toFloat(z, path, i, j));
    };

    const std::size_t cells = static_cast<std::size_t>((columns - 1) * (rows - 1));
    Progress progress(err, "reading " + path, cells, "cells");
    std::vector<Face> faces;
    faces.reserve(2 * cells);
    readRow(0, above);
    for (long long j = 0; j + 1 < rows; ++j) {
        readRow(j + 1, below);
        for (long long i = 0; i + 1 < columns; ++i) {
            const double sa = above[i], sb = above[i + 1], sc = below[i + 1], sd = below[i];
            if (missing(sa) || missing(sb) || missing(sc) || missing(sd)) {
                continue;
            }
            // a = (i, j), b = (i + 1, j), c = (i + 1, j + 1), d = (i, j + 1).
            const Vector3 a = corner(i, j, sa);
            const Vector3 b = corner(i + 1, j, sb);
            const Vector3 c = corner(i + 1, j + 1, sc);
            const Vector3 d = corner(i, j + 1, sd);
            Face first{a, d, b};
            Face second{c, b, d};
            // With rows along +z and columns along +x, a, d, b turns from +z to +x seen
            // from above and faces up; a raster whose rows run north or whose columns run
            // west mirrors that, and the winding is turned back.
            const double turn = (static_cast<double>(d.x) - a.x) * (static_cast<double>(b.z) - a.z) -
                                (static_cast<double>(d.z) - a.z) * (static_cast<double>(b.x) - a.x);
            if (turn > 0.0) {
                std::swap(first.v1, first.v2);
                std::swap(second.v1, second.v2);
            }
            faces.push_back(first);
            faces.push_back(second);
        }
        std::swap(above, below);
        progress.update(static_cast<std::size_t>((j + 1) * (columns - 1)));
    }
    if (faces.empty()) {
        throw ConvertError(quotedWord(path) +
                           ": holds no triangles: every cell has a sample marked as no data");
    }
    return faces;
}

#include "HeightMapImport.h"

#include <gdal.h>
#include <gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "AsciiGridSamples.h"
#include "ConvertError.h"
#include "Face.h"
#include "Progress.h"
#include "SampleLayout.h"
#include "math/QuotedWord.h"

namespace {

// The highest height, in metres, that ground on Earth reaches (8,849 m), with a margin:
// 16-bit samples above it are more likely steps of a smaller unit than metres.
constexpr double highestMetres = 9000.0;

// Keeps GDAL's own messages ("ERROR 1: ...") off standard error while a height map is
// read: the last of them becomes part of the one line that says why it failed.
struct QuietGdal {
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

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

// A copy of the raster in memory whose cells without data GDAL has filled from the
// samples around them, as far across as the raster is.
GDALDatasetH filledCopy(GDALDatasetH dataset, const std::string& path) {
    CPLErrorReset();
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("MEM"), "", dataset, FALSE, nullptr,
                                       nullptr, nullptr);
    if (copy == nullptr) {
        throw ConvertError(quotedPath(path) + ": cannot fill its holes: " + lastGdalError());
    }
    const double across = std::max(GDALGetRasterXSize(copy), GDALGetRasterYSize(copy));
    if (GDALFillNodata(GDALGetRasterBand(copy, 1), nullptr, across, 0, 0, nullptr, nullptr,
                       nullptr) != CE_None) {
        GDALClose(copy);
        throw ConvertError(quotedPath(path) + ": cannot fill its holes: " + lastGdalError());
    }
    return copy;
}

// The GDAL drivers that height maps are read with: formats that hold their samples in the
// file itself, or in side files of the same name beside it. Left out are those that name
// other files or places (VRT, which can point a band at any file or URL), data in memory
// given by address (MEM), and GDAL's virtual file systems (/vsicurl/, /vsizip/, ...),
// which are refused as names that are no regular file before GDAL sees them.
constexpr const char* heightMapDrivers[] = {
    "GTiff", "PNG", "JPEG", "GIF", "BMP", "PNM", "AAIGrid", "GRASSASCIIGrid", "XYZ",
    "USGSDEM", "SRTMHGT", "DTED", "EHdr", "ENVI", "BT", "HFA", "GSAG", "GSBG", "GS7BG",
    "Terragen", "ERS", nullptr};

bool isSixteenBit(GDALDataType type) {
    return type == GDT_UInt16 || type == GDT_Int16;
}

// The raster at path, opened by one of heightMapDrivers, with at least 2 x 2 samples and
// a band; an ESRI ASCII grid's samples checked first. Throws ConvertError.
GDALDatasetH openHeightMap(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw ConvertError(quotedPath(path) + ": cannot read: " +
                           (std::filesystem::exists(path, error) ? "not a regular file"
                                                                 : "no such file"));
    }
    CPLErrorReset();
    DatasetCloser open{GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                  heightMapDrivers, nullptr, nullptr)};
    if (open.dataset == nullptr) {
        const char* message = CPLGetLastErrorMsg();
        throw ConvertError(quotedPath(path) + ": cannot read as a mesh or a height map: " +
                           (message != nullptr && message[0] != '\0'
                                ? std::string(message)
                                : "not a format read here (height maps: GeoTIFF, PNG, JPEG, "
                                  "ESRI ASCII grid, USGS DEM, SRTM HGT, ...; not VRT, which "
                                  "can name other files)"));
    }
    if (std::string_view(GDALGetDriverShortName(GDALGetDatasetDriver(open.dataset))) == "AAIGrid") {
        checkAsciiGridSamples(path);
    }
    const long long columns = GDALGetRasterXSize(open.dataset);
    const long long rows = GDALGetRasterYSize(open.dataset);
    if (GDALGetRasterCount(open.dataset) < 1 || columns < 2 || rows < 2) {
        throw ConvertError(quotedPath(path) + ": holds no triangles: a height map needs at least "
                                              "2 x 2 samples, this one has " +
                           std::to_string(columns) + " x " + std::to_string(rows));
    }
    const GDALDatasetH dataset = open.dataset;
    open.dataset = nullptr;
    return dataset;
}

// Refuses a raster whose triangles, each cell's two in double and then in float once
// rounded, would take more than memoryBytes, before any is made.
void refuseBeyondMemory(const std::string& path, long long columns, long long rows,
                        std::size_t memoryBytes, const char* memorySetBy) {
    const double cells = static_cast<double>(columns - 1) * static_cast<double>(rows - 1);
    const double bytesNeeded = 2.0 * cells * (sizeof(SourceFace) + sizeof(Face));
    if (bytesNeeded > static_cast<double>(memoryBytes)) {
        std::ostringstream text;
        text.precision(3);
        text << quotedPath(path) << ": holds " << columns << " x " << rows
             << " samples, whose triangles need " << bytesNeeded / (1 << 30)
             << " GiB, more than the limit of " << static_cast<double>(memoryBytes) / (1 << 30)
             << " GiB (" << memorySetBy << ")";
        throw ConvertError(text.str());
    }
}

// The two triangles of the cell a = (i, j), b = (i + 1, j), c = (i + 1, j + 1),
// d = (i, j + 1), on the diagonal from b to d, both facing up.
void addCell(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d,
             std::vector<SourceFace>& faces) {
    SourceFace first{a, d, b};
    SourceFace second{c, b, d};
    // With rows along +z and columns along +x, a, d, b turns from +z to +x seen from above
    // and faces up; a raster whose rows run north or whose columns run west mirrors that,
    // and the winding is turned back.
    const double turn = (d.x - a.x) * (b.z - a.z) - (d.z - a.z) * (b.x - a.x);
    if (turn > 0.0) {
        std::swap(first.v1, first.v2);
        std::swap(second.v1, second.v2);
    }
    faces.push_back(first);
    faces.push_back(second);
}

}  // namespace

std::vector<SourceFace> importHeightMap(const std::string& path,
                                        const HeightMapPlacement& placement, std::ostream& err) {
    GDALAllRegister();
    const QuietGdal quiet;
    DatasetCloser open{openHeightMap(path)};
    const long long columns = GDALGetRasterXSize(open.dataset);
    const long long rows = GDALGetRasterYSize(open.dataset);
    const SampleLayout layout = SampleLayout::of(open.dataset, placement, path, err);
    DatasetCloser filled{placement.fillHoles ? filledCopy(open.dataset, path) : nullptr};
    GDALRasterBandH band = GDALGetRasterBand(filled.dataset != nullptr ? filled.dataset
                                                                       : open.dataset,
                                             1);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    int hasScale = 0;
    int hasOffset = 0;
    const double bandScale = GDALGetRasterScale(band, &hasScale);
    const double bandOffset = GDALGetRasterOffset(band, &hasOffset);

    // One row of samples at a time, two rows kept with their places: the memory is that
    // of the triangles.
    struct Row {
        std::vector<double> samples, xs, zs;
    };
    const auto width = static_cast<std::size_t>(columns);
    Row above{std::vector<double>(width), std::vector<double>(width), std::vector<double>(width)};
    Row below = above;
    double highestSample = -std::numeric_limits<double>::infinity();
    auto missing = [&](double sample) {
        return hasNoData != 0 && (sample == noData || (std::isnan(noData) && std::isnan(sample)));
    };
    auto readRow = [&](long long row, Row& into) {
        CPLErrorReset();
        if (GDALRasterIO(band, GF_Read, 0, static_cast<int>(row), static_cast<int>(columns), 1,
                         into.samples.data(), static_cast<int>(columns), 1, GDT_Float64, 0,
                         0) != CE_None) {
            throw ConvertError(quotedPath(path) + ": row " + std::to_string(row) +
                               " cannot be read: " + lastGdalError());
        }
        for (std::size_t i = 0; i < width; ++i) {
            const double sample = into.samples[i];
            if (missing(sample)) {
                continue;
            }
            if (std::isnan(sample)) {
                throw ConvertError(quotedPath(path) + ": column " + std::to_string(i) + ", row " +
                                   std::to_string(row) +
                                   ": the sample is not a number (NaN) and the raster does not "
                                   "mark NaN as no data");
            }
            highestSample = std::max(highestSample, sample);
        }
        layout.placeRow(row, into.xs, into.zs);
    };
    auto corner = [&](const Row& row, std::size_t i) {
        const double height =
            (row.samples[i] * (hasScale ? bandScale : 1.0) + (hasOffset ? bandOffset : 0.0)) *
            placement.heightScale;
        return Point3d{row.xs[i], height, row.zs[i]};
    };

    const std::size_t cells = static_cast<std::size_t>((columns - 1) * (rows - 1));
    refuseBeyondMemory(path, columns, rows, placement.memoryBytes, placement.memorySetBy);
    Progress progress(err, "reading " + path, cells, "cells");
    std::vector<SourceFace> faces;
    faces.reserve(2 * cells);
    readRow(0, above);
    for (long long j = 0; j + 1 < rows; ++j) {
        readRow(j + 1, below);
        for (std::size_t i = 0; i + 1 < width; ++i) {
            if (missing(above.samples[i]) || missing(above.samples[i + 1]) ||
                missing(below.samples[i + 1]) || missing(below.samples[i])) {
                continue;
            }
            addCell(corner(above, i), corner(above, i + 1), corner(below, i + 1),
                    corner(below, i), faces);
        }
        std::swap(above, below);
        progress.update(static_cast<std::size_t>((j + 1) * (columns - 1)));
    }
    if (faces.empty()) {
        throw ConvertError(quotedPath(path) +
                           ": holds no triangles: every cell has a sample marked as no data");
    }
    if (isSixteenBit(GDALGetRasterDataType(band)) && hasScale == 0 &&
        placement.heightScale == 1.0 && highestSample > highestMetres) {
        err << "terrain-convert: " << quotedPath(path) << ": its 16-bit samples reach "
            << highestSample
            << ", higher than any ground on Earth in metres: if they are steps of a smaller "
               "unit, give --height-scale with the metres of one step (0.1 for decimetres)"
            << std::endl;
    }
    return faces;
}

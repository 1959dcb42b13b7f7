// Height maps in the formats that game programmers keep them in, written here through
// GDAL's own API (GeoTIFF of floats, north up and north down, with a band scale and offset;
// a 16-bit PNG; a no-data sample), and what the converter makes of them: two up-facing
// triangles over each cell whose four samples have data, at the places and heights that
// the raster's georeference and the samples give, worked out here from the raster itself.

#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ConvertError.h"
#include "HeightMapImport.h"
#include "support/CaseName.h"

namespace {

using caseTable::PrintTo;

// A raster to write: samples row by row (row 0 first), its transform (none: not
// georeferenced), a no-data value, a band scale and offset.
struct Raster {
    int columns = 0;
    int rows = 0;
    std::vector<double> samples;
    std::vector<double> transform;  // GDAL's six numbers, or empty
    std::optional<double> noData;
    double scale = 1.0;
    double offset = 0.0;

    double sample(int i, int j) const { return samples[static_cast<std::size_t>(j * columns + i)]; }
};

Raster raster(int columns, int rows, std::vector<double> samples, std::vector<double> transform) {
    Raster r;
    r.columns = columns;
    r.rows = rows;
    r.samples = std::move(samples);
    r.transform = std::move(transform);
    return r;
}

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/heightmap-" + std::to_string(getpid()) + "-" + name;
}

// Writes the raster in memory, then copies it into the driver's format (the PNG driver
// writes only by copy).
std::string writeRaster(const Raster& raster, const char* driverName, GDALDataType type,
                        const std::string& name) {
    GDALAllRegister();
    GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", raster.columns, raster.rows,
                                     1, type, nullptr);
    EXPECT_NE(memory, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(memory, 1);
    std::vector<double> samples = raster.samples;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, raster.columns, raster.rows, samples.data(),
                           raster.columns, raster.rows, GDT_Float64, 0, 0),
              CE_None);
    if (!raster.transform.empty()) {
        std::vector<double> transform = raster.transform;
        GDALSetGeoTransform(memory, transform.data());
    }
    if (raster.noData) {
        GDALSetRasterNoDataValue(band, *raster.noData);
    }
    if (raster.scale != 1.0 || raster.offset != 0.0) {
        GDALSetRasterScale(band, raster.scale);
        GDALSetRasterOffset(band, raster.offset);
    }
    const std::string path = tempPath(name);
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName(driverName), path.c_str(), memory,
                                          FALSE, nullptr, nullptr, nullptr);
    EXPECT_NE(written, nullptr) << driverName << ": " << CPLGetLastErrorMsg();
    GDALClose(written);
    GDALClose(memory);
    return path;
}

struct Corner {
    double x, y, z;
};

// Where sample (i, j) lands: the middle of its pixel, east along +x, north along -z; one
// unit a sample without a georeference.
Corner expectedCorner(const Raster& r, int i, int j, double heightScale) {
    const double height = (r.sample(i, j) * r.scale + r.offset) * heightScale;
    if (r.transform.empty()) {
        return {static_cast<double>(i), height, static_cast<double>(j)};
    }
    const std::vector<double>& g = r.transform;
    const double east = g[0] + (i + 0.5) * g[1] + (j + 0.5) * g[2];
    const double north = g[3] + (i + 0.5) * g[4] + (j + 0.5) * g[5];
    return {east, height, -north};
}

bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 + 1e-12 * std::fabs(a);
}

bool isCorner(const Corner& c, const Point3d& v) {
    return near(c.x, v.x) && near(c.y, v.y) && near(c.z, v.z);
}

// Every cell whose samples all have data is covered by exactly two faces, both up, whose
// corners are the cell's and whose areas seen from above fill it; no other face is made.
void expectCellsCovered(const Raster& r, const std::vector<SourceFace>& faces, double heightScale) {
    const auto hasData = [&](int i, int j) { return !r.noData || r.sample(i, j) != *r.noData; };
    std::size_t cells = 0;
    for (int j = 0; j + 1 < r.rows; ++j) {
        for (int i = 0; i + 1 < r.columns; ++i) {
            if (!hasData(i, j) || !hasData(i + 1, j) || !hasData(i, j + 1) ||
                !hasData(i + 1, j + 1)) {
                continue;
            }
            ++cells;
            const Corner corners[4] = {
                expectedCorner(r, i, j, heightScale), expectedCorner(r, i + 1, j, heightScale),
                expectedCorner(r, i, j + 1, heightScale),
                expectedCorner(r, i + 1, j + 1, heightScale)};
            const auto ofCell = [&](const Point3d& v) {
                for (const Corner& c : corners) {
                    if (isCorner(c, v)) {
                        return true;
                    }
                }
                return false;
            };
            int found = 0;
            double area = 0.0;
            for (const SourceFace& f : faces) {
                if (!ofCell(f.v0) || !ofCell(f.v1) || !ofCell(f.v2)) {
                    continue;
                }
                ++found;
                // (V1 - V0) x (V2 - V0), its y: twice the area seen from above, up when > 0.
                const double up = (f.v1.z - f.v0.z) * (f.v2.x - f.v0.x) -
                                  (f.v1.x - f.v0.x) * (f.v2.z - f.v0.z);
                EXPECT_GT(up, 0.0) << "face down: " << f;
                area += 0.5 * std::fabs(up);
            }
            EXPECT_EQ(found, 2) << "cell " << i << ", " << j;
            const double cellArea = std::fabs((corners[1].x - corners[0].x) *
                                                  (corners[2].z - corners[0].z) -
                                              (corners[1].z - corners[0].z) *
                                                  (corners[2].x - corners[0].x));
            EXPECT_NEAR(area, cellArea, 1e-6 * cellArea) << "cell " << i << ", " << j;
        }
    }
    EXPECT_EQ(faces.size(), 2 * cells);
}

// Heights of a few kinds: level, a slope, a bump, at odd places.
std::vector<double> samplesOf(int columns, int rows) {
    std::vector<double> samples;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            samples.push_back(3.25 + 0.5 * i - 0.25 * j + ((i * 7 + j * 3) % 5 == 0 ? 1.5 : 0.0));
        }
    }
    return samples;
}

struct RasterCase {
    const char* name;
    Raster raster;
    const char* driver;
    GDALDataType type;
    double heightScale;
};

class HeightMapFormats : public ::testing::TestWithParam<RasterCase> {};

TEST_P(HeightMapFormats, BecomeUpFacingCellsWhereTheSamplesLie) {
    const RasterCase& c = GetParam();
    const std::string path =
        writeRaster(c.raster, c.driver, c.type, std::string(c.name) + ".raster");
    std::ostringstream err;
    HeightMapPlacement placement;
    placement.heightScale = c.heightScale;
    const std::vector<SourceFace> faces = importHeightMap(path, placement, err);
    expectCellsCovered(c.raster, faces, c.heightScale);
    std::filesystem::remove(path);
}

Raster withNoData(Raster r, int i, int j, double noData) {
    r.samples[static_cast<std::size_t>(j * r.columns + i)] = noData;
    r.noData = noData;
    return r;
}

Raster wholeSamples(Raster r) {
    for (double& s : r.samples) {
        s = std::round(s * 1000.0);
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    , HeightMapFormats,
    ::testing::Values(
        // North up, as most elevation rasters are: row 0 is the northern edge.
        RasterCase{"geotiff_north_up",
                   raster(7, 5, samplesOf(7, 5), {1000.0, 2.5, 0.0, -300.0, 0.0, -2.5}),
                   "GTiff", GDT_Float32, 1.0},
        // North down (a positive row step), far out, with a hole of no data.
        RasterCase{"geotiff_north_down_no_data",
                   withNoData(raster(6, 6, samplesOf(6, 6), {-5000.0, 0.75, 0.0, 2000.0, 0.0, 0.75}),
                              2, 3, -9999.0),
                   "GTiff", GDT_Float32, 1.0},
        // Whole numbers stored with the band's own scale and offset (metres from decimetres).
        RasterCase{"geotiff_scaled_int16",
                   [] {
                       Raster r = wholeSamples(
                           raster(5, 4, samplesOf(5, 4), {0.0, 1.0, 0.0, 4.0, 0.0, -1.0}));
                       r.scale = 0.001;
                       r.offset = -2.0;
                       return r;
                   }(),
                   "GTiff", GDT_Int16, 1.0},
        // A 16-bit PNG has no georeference: a sample a unit, heights scaled by the option.
        RasterCase{"png_16_bit", wholeSamples(raster(8, 3, samplesOf(8, 3), {})), "PNG", GDT_UInt16,
                   0.01}),
    [](const ::testing::TestParamInfo<RasterCase>& info) { return std::string(info.param.name); });

// A raster in degrees of latitude and longitude is placed in metres of its UTM zone, with
// one line that says so; one in metres (a projected system), or one laid out by a given
// cell size, gets no such line.
TEST(HeightMapImport, SaysWhenTheCellsAreDegreesApart) {
    const auto convertIn = [](const char* system, std::optional<double> cell) {
        Raster r = raster(3, 3, samplesOf(3, 3), {12.5, 0.001, 0.0, 47.25, 0.0, -0.001});
        const std::string path = writeRaster(r, "GTiff", GDT_Float32, std::string(system) + ".tif");
        OGRSpatialReferenceH reference = OSRNewSpatialReference(nullptr);
        EXPECT_EQ(OSRSetFromUserInput(reference, system), OGRERR_NONE);
        GDALDatasetH dataset = GDALOpen(path.c_str(), GA_Update);
        EXPECT_EQ(GDALSetSpatialRef(dataset, reference), CE_None);
        GDALClose(dataset);
        OSRDestroySpatialReference(reference);
        std::ostringstream err;
        HeightMapPlacement placement;
        placement.cellSize = cell;
        EXPECT_EQ(importHeightMap(path, placement, err).size(), 8u);
        std::filesystem::remove(path);
        return err.str();
    };
    const std::string degrees = convertIn("EPSG:4326", std::nullopt);
    EXPECT_NE(degrees.find("in degrees"), std::string::npos) << degrees;
    EXPECT_NE(degrees.find("UTM zone 33 north"), std::string::npos) << degrees;
    EXPECT_NE(degrees.find("--cell"), std::string::npos) << degrees;
    EXPECT_EQ(std::count(degrees.begin(), degrees.end(), '\n'), 1) << degrees;
    EXPECT_EQ(convertIn("EPSG:32633", std::nullopt), "");
    EXPECT_EQ(convertIn("EPSG:4326", 30.0), "");
}

// A raster the converter cannot use says so, naming the file.
TEST(HeightMapImport, RefusesWhatHoldsNoGroundOrNotANumber) {
    std::ostringstream err;
    const std::string narrow = writeRaster(raster(1, 4, {1, 2, 3, 4}, {}), "GTiff", GDT_Float32, "narrow.tif");
    EXPECT_THROW(importHeightMap(narrow, {}, err), ConvertError);
    const std::string holes = writeRaster(withNoData(raster(2, 2, {1, 2, 3, 4}, {}), 0, 0, -1.0),
                                          "GTiff", GDT_Float32, "holes.tif");
    try {
        importHeightMap(holes, {}, err);
        ADD_FAILURE() << "every cell has no data, and a terrain was made";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("no data"), std::string::npos) << e.what();
    }
    const std::string nan = writeRaster(
        raster(3, 3, {1, 2, 3, 4, std::numeric_limits<double>::quiet_NaN(), 6, 7, 8, 9}, {}),
        "GTiff",
        GDT_Float32, "nan.tif");
    EXPECT_THROW(importHeightMap(nan, {}, err), ConvertError);
    for (const std::string& path : {narrow, holes, nan}) {
        std::filesystem::remove(path);
    }
}

}  // namespace

// Elevation rasters laid out as real ones are, written here through GDAL's own API: UTM and
// ETRS89 grids at real eastings and northings (north and south of the equator), cells from
// a drone's 5 cm to a 100 m model, north up and north down, turned a little, odd sizes,
// Float32 and 16-bit samples with a band scale and offset, no-data holes, and rasters in
// degrees. The ground is a smooth irregular function with seeded noise. Every place and
// height that the converter makes is compared with one worked out here from the raster's
// six numbers and samples (a pixel's middle, east along +x and north along -z), rounded to
// float once; distances in degrees are compared with arc lengths on the WGS84 ellipsoid.

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "support/CaseName.h"
#include "ConvertError.h"
#include "Simulator.h"
#include "TerrainConversion.h"
#include "TerrainFiles.h"

namespace {

// The converter's stated limit on the one rounding to float: a thousandth of a cell.
constexpr double refusedRoundingPerCell = 1.0e-3;
// Each real-place case keeps its largest rounding at least this factor away from that
// limit, either way, so that whether it is refused does not hang on how the converter
// measures its typical edge (the cells are square: the median edge is the cell).
constexpr double clearOfLimit = 1.5;
// Distances between neighbouring samples of a raster in degrees, once placed in metres of
// a UTM zone, against arc lengths on the ellipsoid: UTM's scale factor stays within
// 0.9996 and 1.001 inside a zone, far inside this.
constexpr double degreeDistanceShare = 0.005;
// World units that a dropped ball's first landing may lie off the fall to the ground under
// its drop point: the contact on a slope comes before the centre is a radius above the
// ground beneath it, and the step (1/60 s, at most 2 units at this speed) ends past it.
constexpr double landingSlack = 1.0;
// The ball's radius and drop height, and the half-width of the square of drop points.
constexpr double ballRadius = 0.1;
constexpr double dropHeight = 10.0;
constexpr int dropRange = 20;
// WGS84: semi-major axis, metres, and the square of the eccentricity.
constexpr double wgs84A = 6378137.0;
constexpr double wgs84E2 = 6.69437999014e-3;

enum class SampleType { float32, int16, uint16 };

GDALDataType gdalType(SampleType type) {
    switch (type) {
        case SampleType::int16:
            return GDT_Int16;
        case SampleType::uint16:
            return GDT_UInt16;
        case SampleType::float32:
            break;
    }
    return GDT_Float32;
}

// A raster laid out as real ones are.
struct RealCase {
    const char* name = "";
    int epsg = 0;
    int columns = 0;
    int rows = 0;
    double g[6] = {};  // GDAL's six numbers
    SampleType type = SampleType::float32;
    double scale = 1.0;  // the band's scale and offset (1 and 0: none set)
    double offset = 0.0;
    std::optional<double> noData;  // NaN allowed
    int holes = 0;
    double lowHeight = 300.0;  // metres the ground stays between
    double highHeight = 900.0;
    unsigned seed = 1;
};

// The samples as written, row by row (row 0 first), each already a value of its type.
struct Raster {
    int columns = 0;
    int rows = 0;
    std::vector<double> samples;
    std::optional<double> noData;
    double scale = 1.0;
    double offset = 0.0;

    std::size_t at(int i, int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(i);
    }
    bool hasData(int i, int j) const {
        if (!noData) {
            return true;
        }
        const double s = samples[at(i, j)];
        return std::isnan(*noData) ? !std::isnan(s) : s != *noData;
    }
    bool cellHasData(int i, int j) const {
        return hasData(i, j) && hasData(i + 1, j) && hasData(i, j + 1) && hasData(i + 1, j + 1);
    }
    double height(int i, int j) const { return samples[at(i, j)] * scale + offset; }
};

// Smooth irregular ground between low and high, with seeded noise: the relief a fraction of
// the raster's extent (a drone's 10 m do not rise hundreds of metres), its level at random.
std::vector<double> groundHeights(int columns, int rows, double extent, double low, double high,
                                  unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double relief = std::min((high - low) / 2.0, 0.3 * extent);
    const double level = low + relief + unit(random) * (high - low - 2.0 * relief);
    double k[4], p[4];
    for (int n = 0; n < 4; ++n) {
        k[n] = 0.7 + 2.3 * unit(random);
        p[n] = unit(random);
    }
    const double angle = 2.0 * std::numbers::pi * unit(random);
    std::normal_distribution<double> noise(0.0, 0.01 * relief);
    std::vector<double> heights;
    heights.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const double tau = 2.0 * std::numbers::pi;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const double u = static_cast<double>(i) / (columns - 1);
            const double v = static_cast<double>(j) / (rows - 1);
            const double f = 0.45 * std::sin(tau * (k[0] * u + p[0])) * std::cos(tau * (k[1] * v + p[1])) +
                             0.3 * std::sin(tau * (k[2] * (u * std::cos(angle) + v * std::sin(angle)) + p[2])) +
                             0.2 * std::sin(tau * (k[3] * u * v + p[3]));
            heights.push_back(level + relief * f + noise(random));
        }
    }
    return heights;
}

// The value a sample of the type holds for the height (after the band's scale and offset).
double stored(SampleType type, double height, double scale, double offset) {
    if (type == SampleType::float32) {
        return static_cast<double>(static_cast<float>(height));
    }
    const double raw = std::round((height - offset) / scale);
    return type == SampleType::int16 ? std::clamp(raw, -32767.0, 32767.0)
                                     : std::clamp(raw, 1.0, 65535.0);
}

Raster rasterOf(const RealCase& c) {
    Raster r;
    r.columns = c.columns;
    r.rows = c.rows;
    r.noData = c.noData;
    r.scale = c.scale;
    r.offset = c.offset;
    const double extent = std::max(c.columns * std::hypot(c.g[1], c.g[4]),
                                   c.rows * std::hypot(c.g[2], c.g[5]));
    for (const double h : groundHeights(c.columns, c.rows, extent, c.lowHeight, c.highHeight, c.seed)) {
        r.samples.push_back(stored(c.type, h, c.scale, c.offset));
    }
    // Holes: discs of no data, a few pixels across, where the seed puts them.
    std::mt19937 random(c.seed + 1000);
    for (int n = 0; n < c.holes; ++n) {
        const int ci = std::uniform_int_distribution<int>(0, c.columns - 1)(random);
        const int cj = std::uniform_int_distribution<int>(0, c.rows - 1)(random);
        const int radius = std::uniform_int_distribution<int>(2, 7)(random);
        for (int j = std::max(0, cj - radius); j <= std::min(c.rows - 1, cj + radius); ++j) {
            for (int i = std::max(0, ci - radius); i <= std::min(c.columns - 1, ci + radius); ++i) {
                if ((i - ci) * (i - ci) + (j - cj) * (j - cj) <= radius * radius) {
                    r.samples[r.at(i, j)] = *c.noData;
                }
            }
        }
    }
    return r;
}

std::string wktOf(int epsg) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OSRImportFromEPSG(srs, epsg), OGRERR_NONE) << "EPSG:" << epsg;
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    std::string text = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// The rasters and mesh files this process has written, removed when it exits.
struct WrittenFiles {
    std::vector<std::string> paths;
    ~WrittenFiles() {
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            std::filesystem::remove(path + ".aux.xml", ignored);
        }
    }
};
WrittenFiles writtenFiles;

std::string tempPath(const std::string& name) {
    const std::string path =
        ::testing::TempDir() + "/real-raster-" + std::to_string(getpid()) + "-" + name;
    writtenFiles.paths.push_back(path);
    return path;
}

// Writes the raster in memory, then copies it into the driver's format (PNG writes only
// by copy). transform empty: no georeference; epsg 0: no reference system.
std::string writeRaster(const Raster& r, const std::vector<double>& transform, int epsg,
                        GDALDataType type, const char* driver, const std::string& name) {
    GDALAllRegister();
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", r.columns, r.rows, 1, type, nullptr);
    EXPECT_NE(memory, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(memory, 1);
    std::vector<double> samples = r.samples;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, r.columns, r.rows, samples.data(), r.columns,
                           r.rows, GDT_Float64, 0, 0),
              CE_None);
    if (!transform.empty()) {
        std::vector<double> g = transform;
        GDALSetGeoTransform(memory, g.data());
    }
    if (epsg != 0) {
        GDALSetProjection(memory, wktOf(epsg).c_str());
    }
    if (r.noData) {
        GDALSetRasterNoDataValue(band, *r.noData);
    }
    if (r.scale != 1.0 || r.offset != 0.0) {
        GDALSetRasterScale(band, r.scale);
        GDALSetRasterOffset(band, r.offset);
    }
    const std::string path = tempPath(name);
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), memory, FALSE,
                                          nullptr, nullptr, nullptr);
    EXPECT_NE(written, nullptr) << driver << ": " << CPLGetLastErrorMsg();
    GDALClose(written);
    GDALClose(memory);
    return path;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& word) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(word) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// Where the samples lie, worked out here, before the converter's move.
struct Layout {
    // Sample (i, j)'s x and z, and how far the converter's own sum of the same terms may lie
    // from these in double (0: the same terms in the same order).
    std::function<void(int i, int j, double& x, double& z, double& slack)> place;
    // The sample nearest to a place, as fractional column and row.
    std::function<void(double x, double z, double& i, double& j)> locate;
    // North of the sample, for a georeferenced raster: the order of z is checked against it.
    std::function<double(int i, int j)> north;
};

// The pixel middles by the six numbers: east along +x, north along -z.
Layout geoLayout(const double* g) {
    Layout layout;
    layout.place = [g](int i, int j, double& x, double& z, double& slack) {
        const double east = g[0] + (i + 0.5) * g[1] + (j + 0.5) * g[2];
        const double north = g[3] + (i + 0.5) * g[4] + (j + 0.5) * g[5];
        x = east;
        z = -north;
        // A handful of roundings of terms no larger than these, in either order.
        slack = 8.0 * DBL_EPSILON *
                (std::fabs(g[0]) + std::fabs(g[3]) + std::fabs((i + 0.5) * g[1]) +
                 std::fabs((j + 0.5) * g[2]) + std::fabs((i + 0.5) * g[4]) +
                 std::fabs((j + 0.5) * g[5]));
    };
    layout.locate = [g](double x, double z, double& i, double& j) {
        const double a = x - g[0];
        const double b = -z - g[3];
        const double det = g[1] * g[5] - g[2] * g[4];
        i = (g[5] * a - g[2] * b) / det - 0.5;
        j = (-g[4] * a + g[1] * b) / det - 0.5;
    };
    layout.north = [g](int i, int j) { return g[3] + (i + 0.5) * g[4] + (j + 0.5) * g[5]; };
    return layout;
}

// Rounds v to float once, where the converter's double may differ from v by slack (its
// sum of the same terms in another order): the float must be v's, or, where v lies within
// slack of the middle between two floats, one within v +- slack rounded. ulps: how many
// floats away from v's it lies.
bool roundedOnce(float got, double v, double slack, int& ulps) {
    const float nearest = static_cast<float>(v);
    ulps = 0;
    if (got == nearest) {
        return true;
    }
    if (!(got >= static_cast<float>(v - slack) && got <= static_cast<float>(v + slack))) {
        return false;
    }
    for (float f = nearest; f != got; f = std::nextafter(f, got)) {
        ++ulps;
    }
    return true;
}

double upTurn(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (static_cast<double>(b.z) - a.z) * (static_cast<double>(c.x) - a.x) -
           (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.z) - a.z);
}

struct CornerKey {
    float x, y, z;
    bool operator<(const CornerKey& o) const {
        return std::tie(x, y, z) < std::tie(o.x, o.y, o.z);
    }
    bool operator==(const CornerKey& o) const = default;
};

// What the checks counted, for the report.
struct PlaceCount {
    std::size_t loosened = 0;  // coordinates that needed another float of a near tie
    int mostUlps = 0;          // and how many floats from the nearest at most
};

// Every cell whose four samples have data gives exactly two up-facing triangles of its own
// corners, and nothing else is made; every sample of such a cell is a corner at its place
// moved by move and rounded once, its height the sample's (after the band's scale and
// offset) moved by move.y; no two samples share a corner; north runs along -z. Holes filled
// by the converter: their heights lie within heightRange instead (the range of the samples
// around the hole).
PlaceCount expectPlaces(const Raster& r, const Layout& layout, const ConvertedTerrain& t,
                        bool filled = false,
                        const std::vector<std::pair<double, double>>* heightRange = nullptr) {
    PlaceCount count;
    const std::size_t cells = [&] {
        std::size_t cells = 0;
        for (int j = 0; j + 1 < r.rows; ++j) {
            for (int i = 0; i + 1 < r.columns; ++i) {
                cells += filled || r.cellHasData(i, j) ? 1 : 0;
            }
        }
        return cells;
    }();
    EXPECT_EQ(t.faces.size(), 2 * cells);

    const std::size_t samples = r.samples.size();
    std::vector<int> facesOfCell(samples, 0);
    std::vector<char> used(samples, 0);
    std::vector<float> outZ(samples, 0.0f), outX(samples, 0.0f);
    int failures = 0;
    const auto fail = [&](const std::string& what) {
        if (++failures <= 5) {
            ADD_FAILURE() << what;
        }
    };
    for (const Face& f : t.faces) {
        int is[3], js[3];
        int k = 0;
        bool placed = true;
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            double fi = 0.0, fj = 0.0;
            layout.locate(v->x - t.move.x, v->z - t.move.z, fi, fj);
            const int i = static_cast<int>(std::lround(fi));
            const int j = static_cast<int>(std::lround(fj));
            if (i < 0 || j < 0 || i >= r.columns || j >= r.rows ||
                std::fabs(fi - i) > 0.25 || std::fabs(fj - j) > 0.25) {
                std::ostringstream text;
                text << "corner " << *v << " is no sample's (column " << fi << ", row " << fj << ")";
                fail(text.str());
                placed = false;
                break;
            }
            double x = 0.0, z = 0.0, slack = 0.0;
            layout.place(i, j, x, z, slack);
            // The move's own term in the sum, rounded in its turn.
            int xUlps = 0, zUlps = 0;
            const bool xOk =
                roundedOnce(v->x, x + t.move.x, slack + 4.0 * DBL_EPSILON * std::fabs(t.move.x), xUlps);
            const bool zOk =
                roundedOnce(v->z, z + t.move.z, slack + 4.0 * DBL_EPSILON * std::fabs(t.move.z), zUlps);
            bool yOk = true;
            const std::size_t s = r.at(i, j);
            if (r.hasData(i, j)) {
                yOk = v->y == static_cast<float>(r.height(i, j) + t.move.y);
            } else if (heightRange != nullptr) {
                const auto [low, high] = (*heightRange)[s];
                yOk = v->y >= static_cast<float>(low + t.move.y) &&
                      v->y <= static_cast<float>(high + t.move.y);
            } else {
                yOk = false;
            }
            if (!xOk || !zOk || !yOk) {
                std::ostringstream text;
                text.precision(9);
                text << "sample (" << i << ", " << j << ") is at " << *v << ", expected ("
                     << static_cast<float>(x + t.move.x) << ", "
                     << (r.hasData(i, j) ? static_cast<float>(r.height(i, j) + t.move.y) : NAN)
                     << ", " << static_cast<float>(z + t.move.z) << ")";
                fail(text.str());
            }
            count.loosened += (xUlps > 0 ? 1 : 0) + (zUlps > 0 ? 1 : 0);
            count.mostUlps = std::max({count.mostUlps, xUlps, zUlps});
            if (used[s] != 0 && (outX[s] != v->x || outZ[s] != v->z)) {
                fail("sample (" + std::to_string(i) + ", " + std::to_string(j) +
                     ") is two different corners");
            }
            used[s] = 1;
            outX[s] = v->x;
            outZ[s] = v->z;
            is[k] = i;
            js[k] = j;
            ++k;
        }
        if (!placed) {
            continue;
        }
        const int ci = std::min({is[0], is[1], is[2]});
        const int cj = std::min({js[0], js[1], js[2]});
        if (std::max({is[0], is[1], is[2]}) - ci != 1 || std::max({js[0], js[1], js[2]}) - cj != 1 ||
            ci + 1 >= r.columns || cj + 1 >= r.rows) {
            fail("a triangle spans more than one cell, at column " + std::to_string(ci) + ", row " +
                 std::to_string(cj));
            continue;
        }
        if (!filled && !r.cellHasData(ci, cj)) {
            fail("a triangle over a cell with no data, column " + std::to_string(ci) + ", row " +
                 std::to_string(cj));
        }
        ++facesOfCell[r.at(ci, cj)];
        if (!(upTurn(f.v0, f.v1, f.v2) > 0.0)) {
            fail("a triangle faces down at column " + std::to_string(ci) + ", row " +
                 std::to_string(cj));
        }
    }
    std::size_t expectedCorners = 0;
    std::set<CornerKey> distinct;
    for (const Face& f : t.faces) {
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            distinct.insert({v->x, v->y, v->z});
        }
    }
    for (int j = 0; j < r.rows; ++j) {
        for (int i = 0; i < r.columns; ++i) {
            const bool inCell = [&] {
                for (int dj = -1; dj <= 0; ++dj) {
                    for (int di = -1; di <= 0; ++di) {
                        const int ci = i + di, cj = j + dj;
                        if (ci >= 0 && cj >= 0 && ci + 1 < r.columns && cj + 1 < r.rows &&
                            (filled || r.cellHasData(ci, cj))) {
                            return true;
                        }
                    }
                }
                return false;
            }();
            expectedCorners += inCell ? 1 : 0;
            if (inCell && used[r.at(i, j)] == 0) {
                fail("sample (" + std::to_string(i) + ", " + std::to_string(j) +
                     ") of a cell with data is no corner");
            }
            if (i + 1 < r.columns && j + 1 < r.rows && (filled || r.cellHasData(i, j)) &&
                facesOfCell[r.at(i, j)] != 2) {
                fail("cell (" + std::to_string(i) + ", " + std::to_string(j) + ") has " +
                     std::to_string(facesOfCell[r.at(i, j)]) + " triangles");
            }
            // North along -z: of two neighbouring samples, the one further north has the
            // smaller z.
            if (layout.north && used[r.at(i, j)] != 0) {
                for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    const int ni = i + di, nj = j + dj;
                    if (ni >= r.columns || nj >= r.rows || used[r.at(ni, nj)] == 0) {
                        continue;
                    }
                    const double dNorth = layout.north(ni, nj) - layout.north(i, j);
                    const float z0 = outZ[r.at(i, j)], z1 = outZ[r.at(ni, nj)];
                    if (dNorth != 0.0 && !(dNorth > 0.0 ? z1 < z0 : z1 > z0)) {
                        fail("sample (" + std::to_string(ni) + ", " + std::to_string(nj) +
                             ") lies north of (" + std::to_string(i) + ", " + std::to_string(j) +
                             ") but not at a smaller z");
                    }
                }
            }
        }
    }
    EXPECT_EQ(distinct.size(), expectedCorners) << "corners merged or split";
    EXPECT_EQ(failures, 0) << failures << " failures in all";
    return count;
}

ConversionRequest requestFor(const std::string& path, bool centre) {
    ConversionRequest request;
    request.input = path;
    request.centre = centre;
    return request;
}

// Real places: UTM north and south (southern northings 10,000 km less the distance from the
// equator) and ETRS89 / UTM 32N, eastings about 500 km, cells from 5 cm to 100 m.
const std::vector<RealCase>& realCases() {
    static const std::vector<RealCase> cases = [] {
        std::vector<RealCase> c;
        const auto add = [&c](const char* name, int epsg, int columns, int rows,
                              std::array<double, 6> g) {
            RealCase made;
            made.name = name;
            made.epsg = epsg;
            made.columns = columns;
            made.rows = rows;
            std::copy(g.begin(), g.end(), made.g);
            c.push_back(made);
        };
        // A national lidar tile: 1 m cells on a whole kilometre, pixel middles on half
        // metres, which floats hold even at 4.2 million metres.
        add("lidar_1m_on_the_km_grid_utm33n_north_4200km_300x300", 32633, 300, 300,
                     {499000.0, 1.0, 0.0, 4200300.0, 0.0, -1.0});
        c.back().seed = 11;
        add("lidar_half_metre_utm33n_north_5400km_137x211_holes", 32633, 137, 211,
                     {512345.25, 0.5, 0.0, 5400123.5, 0.0, -0.5});
        c.back().noData = -9999.0;
        c.back().holes = 5;
        c.back().seed = 12;
        add("drone_5cm_utm33s_north_8500km_211x137_north_down_nan_holes", 32733, 211, 137,
                     {523456.789, 0.05, 0.0, 8512345.678, 0.0, 0.05});
        c.back().noData = std::numeric_limits<double>::quiet_NaN();
        c.back().holes = 3;
        c.back().seed = 13;
        add("lidar_1m_int16_scaled_etrs89_utm32n_north_5934km_300x300_holes", 25832, 300, 300,
            {565432.3, 1.0, 0.0, 5934567.3, 0.0, -1.0});
        c.back().type = SampleType::int16;
        c.back().scale = 0.05;
        c.back().noData = -32768.0;
        c.back().holes = 6;
        c.back().seed = 14;
        add("dem_30m_uint16_scaled_utm33s_north_8512km_211x300_north_down_holes", 32733, 211, 300,
            {612340.0, 30.0, 0.0, 8512345.5, 0.0, 30.0});
        c.back().type = SampleType::uint16;
        c.back().scale = 0.02;
        c.back().offset = 100.0;
        c.back().noData = 0.0;
        c.back().holes = 3;
        c.back().seed = 15;
        add("dem_100m_utm37n_at_the_equator_300x300", 32637, 300, 300,
                     {455012.3, 100.0, 0.0, 30000.0, 0.0, -100.0});
        c.back().seed = 16;
        // Two near the limit, one either side: 30 m cells where floats are 1/32 m apart
        // (a half of the limit), 100 m cells whose middles fall on quarter metres at 5.4
        // million metres, where floats are half a metre apart (2.5 times the limit).
        add("dem_30m_utm37n_near_the_equator_211x137", 32637, 211, 137,
            {455012.3, 30.0, 0.0, 34567.8, 0.0, -30.0});
        c.back().seed = 19;
        add("dem_100m_utm33n_north_5400km_quarter_metres_137x211", 32633, 137, 211,
            {498765.0, 100.0, 0.0, 5400000.25, 0.0, -100.0});
        c.back().seed = 20;
        // Turned by 3 degrees (a rotated grid), north up.
        const double turn = 3.0 * std::numbers::pi / 180.0;
        add("lidar_1m_turned_3_degrees_utm33n_north_4234km_137x211", 32633, 137, 211,
                     {498765.4, std::cos(turn), std::sin(turn), 4234567.89, std::sin(turn),
                      -std::cos(turn)});
        c.back().seed = 17;
        add("dem_30m_int16_metres_utm32n_north_5400km_300x211_holes", 32632, 300, 211,
            {400007.5, 30.0, 0.0, 5400007.5, 0.0, -30.0});
        c.back().type = SampleType::int16;
        c.back().noData = -32767.0;
        c.back().holes = 2;
        c.back().seed = 18;
        return c;
    }();
    return cases;
}

struct Converted {
    Raster raster;
    std::string path;
    std::optional<ConvertedTerrain> centred;
    std::string centredErr;
};

// Each case's raster is written and converted with --centre once for the suites below.
Converted& convertedOf(const RealCase& c) {
    static std::map<std::string, Converted> all;
    auto found = all.find(c.name);
    if (found != all.end()) {
        return found->second;
    }
    Converted& made = all[c.name];
    made.raster = rasterOf(c);
    made.path = writeRaster(made.raster, std::vector<double>(c.g, c.g + 6), c.epsg,
                            gdalType(c.type), "GTiff", std::string(c.name) + ".tif");
    std::ostringstream err;
    made.centred = convertTerrain(requestFor(made.path, true), err);
    made.centredErr = err.str();
    return made;
}

class RealRasterPlaces : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealRasterPlaces, CentredEverySampleIsACornerAtItsPlaceRoundedOnce) {
    const RealCase& c = GetParam();
    const Converted& converted = convertedOf(c);
    const ConvertedTerrain& t = *converted.centred;
    const PlaceCount count = expectPlaces(converted.raster, geoLayout(c.g), t);
    RecordProperty("loosened", static_cast<int>(count.loosened));
    std::cout << "[ places ] " << c.name << ": " << t.faces.size() << " triangles, move ("
              << t.move.x << ", " << t.move.y << ", " << t.move.z << "), " << count.loosened
              << " coordinates on a near tie, at most " << count.mostUlps << " float(s) off\n";
    EXPECT_TRUE(linesWith(converted.centredErr, "--height-scale").empty()) << converted.centredErr;
}

// Without --centre the corners stay at their real places, where floats are as far apart as
// the coordinate is large: refused, naming --centre, when rounding there moves a corner by
// more than a thousandth of a cell; kept, exactly, where it does not.
TEST_P(RealRasterPlaces, UncentredIsRefusedNamingCentreWhereFloatsAreTooCoarse) {
    const RealCase& c = GetParam();
    const Converted& converted = convertedOf(c);
    const Raster& r = converted.raster;
    const Layout layout = geoLayout(c.g);
    double largest = 0.0;
    for (int j = 0; j < r.rows; ++j) {
        for (int i = 0; i < r.columns; ++i) {
            double x = 0.0, z = 0.0, slack = 0.0;
            layout.place(i, j, x, z, slack);
            for (const double v : {x, z, r.height(i, j)}) {
                if (r.hasData(i, j)) {
                    largest = std::max(largest, std::fabs(static_cast<double>(static_cast<float>(v)) - v));
                }
            }
        }
    }
    const double cell = std::min(std::hypot(c.g[1], c.g[4]), std::hypot(c.g[2], c.g[5]));
    const double share = largest / (refusedRoundingPerCell * cell);
    ASSERT_TRUE(share > clearOfLimit || share < 1.0 / clearOfLimit)
        << "the case lies too near the limit to tell: rounding " << largest << " of a cell of "
        << cell;
    std::cout << "[ uncentred ] " << c.name << ": floats move a corner by up to " << largest
              << ", " << share << " times the limit\n";
    std::ostringstream err;
    if (share > 1.0) {
        try {
            convertTerrain(requestFor(converted.path, false), err);
            ADD_FAILURE() << "kept, though floats move a corner by " << largest << " of a " << cell
                          << " cell";
        } catch (const ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("--centre"), std::string::npos) << e.what();
        }
    } else {
        const ConvertedTerrain t = convertTerrain(requestFor(converted.path, false), err);
        EXPECT_FALSE(t.move.moves());
        expectPlaces(r, layout, t);
    }
}

// The centred terrain in a mesh file, and the simulator on it: a ball dropped over ground
// lands after the fall to that ground.
TEST_P(RealRasterPlaces, CentredABallDroppedOverGroundLandsThere) {
    const RealCase& c = GetParam();
    const ConvertedTerrain& t = *convertedOf(c).centred;
    const std::string mesh = tempPath(std::string(c.name) + ".txt");
    std::ostringstream writeErr;
    writeTerrain(mesh, TerrainFormat::meshFile, t.faces, writeErr);

    // The ground under each drop point: the highest up-facing triangle over it.
    const int side = 2 * dropRange + 1;
    std::vector<std::optional<double>> ground(static_cast<std::size_t>(side * side));
    float lowest = std::numeric_limits<float>::infinity();
    for (const Face& f : t.faces) {
        lowest = std::min({lowest, f.v0.y, f.v1.y, f.v2.y});
        const double area = upTurn(f.v0, f.v1, f.v2);
        if (!(area > 0.0)) {
            continue;
        }
        const double xLow = std::max<double>(-dropRange, std::ceil(std::min({f.v0.x, f.v1.x, f.v2.x})));
        const double xHigh = std::min<double>(dropRange, std::floor(std::max({f.v0.x, f.v1.x, f.v2.x})));
        const double zLow = std::max<double>(-dropRange, std::ceil(std::min({f.v0.z, f.v1.z, f.v2.z})));
        const double zHigh = std::min<double>(dropRange, std::floor(std::max({f.v0.z, f.v1.z, f.v2.z})));
        for (double x = xLow; x <= xHigh; ++x) {
            for (double z = zLow; z <= zHigh; ++z) {
                const Vector3 p(static_cast<float>(x), 0.0f, static_cast<float>(z));
                const double w0 = upTurn(p, f.v1, f.v2), w1 = upTurn(f.v0, p, f.v2),
                             w2 = upTurn(f.v0, f.v1, p);
                if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) {
                    continue;
                }
                const double h = (w0 * f.v0.y + w1 * f.v1.y + w2 * f.v2.y) / (w0 + w1 + w2);
                auto& g = ground[static_cast<std::size_t>((x + dropRange) * side + (z + dropRange))];
                g = std::max(g.value_or(h), h);
            }
        }
    }
    const auto groundAt = [&](double x, double z) -> std::optional<double> {
        if (std::fabs(x) > dropRange || std::fabs(z) > dropRange || x != std::floor(x) ||
            z != std::floor(z)) {
            return std::nullopt;
        }
        return ground[static_cast<std::size_t>((x + dropRange) * side + (z + dropRange))];
    };
    // The first drop over the middle, or the nearest drop point with ground to it.
    double startX = 0.0, startZ = 0.0;
    for (int ring = 0; ring <= dropRange && !groundAt(startX, startZ); ++ring) {
        for (int dx = -ring; dx <= ring && !groundAt(startX, startZ); ++dx) {
            for (int dz = -ring; dz <= ring; ++dz) {
                if (groundAt(dx, dz)) {
                    startX = dx;
                    startZ = dz;
                    break;
                }
            }
        }
    }
    ASSERT_TRUE(groundAt(startX, startZ)) << "no drop point has ground";

    const std::vector<std::string> words = {
        "trundleball-sim", "run", "--mesh", mesh, "--steps", "20000", "--stats", "--seed", "7",
        "--ball", std::to_string(startX), "10", std::to_string(startZ), "0", "0", "0"};
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(runSimulator(static_cast<int>(argv.size()), argv.data(), in, out, err), 0) << err.str();

    std::istringstream rows(out.str());
    std::string line;
    std::getline(rows, line);  // the header
    double dropX = startX, dropZ = startZ, previousVy = 0.0;
    bool falling = true;  // dropped and not yet landed
    std::size_t drops = 1, landings = 0, rowsBelow = 0;
    double worstLanding = 0.0, lowestBall = std::numeric_limits<double>::infinity();
    long fellAwayAt = -1;
    while (std::getline(rows, line)) {
        double v[7];
        std::istringstream fields(line);
        for (double& value : v) {
            std::string field;
            std::getline(fields, field, ',');
            value = std::strtod(field.c_str(), nullptr);
        }
        const double py = v[2], vy = v[5];
        lowestBall = std::min(lowestBall, py);
        rowsBelow += py < lowest - 1.0 ? 1 : 0;
        if (py == dropHeight && v[4] == 0.0 && vy == 0.0 && v[6] == 0.0) {
            dropX = v[1];
            dropZ = v[3];
            ++drops;
            falling = true;
            previousVy = 0.0;
            continue;
        }
        if (falling && vy > previousVy) {
            const std::optional<double> g = groundAt(dropX, dropZ);
            if (g) {
                const double fall = dropHeight - py;
                const double expected = dropHeight - (*g + ballRadius);
                worstLanding = std::max(worstLanding, std::fabs(fall - expected));
                EXPECT_NEAR(fall, expected, landingSlack)
                    << "drop at (" << dropX << ", " << dropZ << "), row " << line;
                ++landings;
            }
            falling = false;
        }
        if (falling && !groundAt(dropX, dropZ) && fellAwayAt < 0) {
            fellAwayAt = static_cast<long>(v[0]);
        }
        previousVy = vy;
    }
    EXPECT_GE(landings, 1u);
    // A ball that leaves the terrain, over its edge or through a hole, is dropped anew
    // once it can never meet it again: it never falls on below it.
    EXPECT_EQ(rowsBelow, 0u) << "the ball fell on below the terrain; lowest ball " << lowestBall;
    std::cout << "[ ball ] " << c.name << ": " << drops << " drops, " << landings
              << " landings within " << worstLanding << " of the fall to the ground; "
              << (fellAwayAt < 0 ? std::string("never dropped over a point without ground")
                                 : "dropped over a point without ground at step " +
                                       std::to_string(fellAwayAt))
              << "; lowest ball " << lowestBall << " against lowest corner " << lowest << ", "
              << rowsBelow << " rows more than 1 below it\n";
}

INSTANTIATE_TEST_SUITE_P(RealRaster, RealRasterPlaces, ::testing::ValuesIn(realCases()), CaseName{});

std::vector<RealCase> casesWithHoles() {
    std::vector<RealCase> holed;
    for (const RealCase& c : realCases()) {
        if (c.holes > 0) {
            holed.push_back(c);
        }
    }
    return holed;
}

// With holes filled, every cell has its two triangles, and each filled height lies within
// the range of the samples around its hole (GDAL fills by inverse distance from them).
class RealRasterFilled : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealRasterFilled, EveryCellHasTwoTrianglesAndFilledHeightsStayWithinTheHolesRim) {
    const RealCase& c = GetParam();
    const Converted& converted = convertedOf(c);
    const Raster& r = converted.raster;
    // Each hole (no-data samples joined side by side or corner to corner) and the range of
    // the samples with data that touch it.
    std::vector<std::pair<double, double>> range(r.samples.size(),
                                                 {std::numeric_limits<double>::infinity(),
                                                  -std::numeric_limits<double>::infinity()});
    std::vector<char> seen(r.samples.size(), 0);
    for (int j0 = 0; j0 < r.rows; ++j0) {
        for (int i0 = 0; i0 < r.columns; ++i0) {
            if (r.hasData(i0, j0) || seen[r.at(i0, j0)] != 0) {
                continue;
            }
            std::vector<std::pair<int, int>> hole{{i0, j0}}, todo{{i0, j0}};
            seen[r.at(i0, j0)] = 1;
            double low = std::numeric_limits<double>::infinity(), high = -low;
            while (!todo.empty()) {
                const auto [i, j] = todo.back();
                todo.pop_back();
                for (int dj = -1; dj <= 1; ++dj) {
                    for (int di = -1; di <= 1; ++di) {
                        const int ni = i + di, nj = j + dj;
                        if (ni < 0 || nj < 0 || ni >= r.columns || nj >= r.rows) {
                            continue;
                        }
                        if (r.hasData(ni, nj)) {
                            low = std::min(low, r.height(ni, nj));
                            high = std::max(high, r.height(ni, nj));
                        } else if (seen[r.at(ni, nj)] == 0) {
                            seen[r.at(ni, nj)] = 1;
                            hole.push_back({ni, nj});
                            todo.push_back({ni, nj});
                        }
                    }
                }
            }
            for (const auto& [i, j] : hole) {
                range[r.at(i, j)] = {low, high};
            }
        }
    }
    ConversionRequest request = requestFor(converted.path, true);
    request.heightMap.fillHoles = true;
    std::ostringstream err;
    const ConvertedTerrain t = convertTerrain(request, err);
    EXPECT_EQ(t.faces.size(), 2u * static_cast<std::size_t>((r.columns - 1) * (r.rows - 1)));
    expectPlaces(r, geoLayout(c.g), t, true, &range);
}

INSTANTIATE_TEST_SUITE_P(RealRaster, RealRasterFilled, ::testing::ValuesIn(casesWithHoles()),
                         CaseName{});

// Given cell sizes (one along a row, another from row to row), the samples are evenly spaced
// from the origin, east along +x and north along -z, whichever way the rows run.
struct SpacingCase {
    const char* name;
    int columns;
    int rows;
    std::vector<double> g;  // empty: no georeference
    double cellSize;
    std::optional<double> rowCellSize;
};

Layout cellLayout(const SpacingCase& c) {
    const double along = c.cellSize;
    const double across = c.rowCellSize.value_or(c.cellSize);
    // Rows that run south (north up, or no georeference) go along +z, rows that run north
    // along -z.
    const double rowWay = !c.g.empty() && c.g[5] > 0.0 ? -1.0 : 1.0;
    Layout layout;
    layout.place = [=](int i, int j, double& x, double& z, double& slack) {
        x = i * along;
        z = j * (rowWay * across);
        slack = 0.0;
    };
    layout.locate = [=](double x, double z, double& i, double& j) {
        i = x / along;
        j = z / (rowWay * across);
    };
    if (!c.g.empty()) {
        const std::vector<double> g = c.g;
        layout.north = [g](int i, int j) { return g[3] + (i + 0.5) * g[4] + (j + 0.5) * g[5]; };
    }
    return layout;
}

class RealRasterSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(RealRasterSpacing, GivenCellSizesStepXAndZAsGivenNorthAlongMinusZ) {
    const SpacingCase& c = GetParam();
    Raster r;
    r.columns = c.columns;
    r.rows = c.rows;
    for (const double h : groundHeights(c.columns, c.rows, 500.0, 300.0, 900.0, 21)) {
        r.samples.push_back(stored(SampleType::float32, h, 1.0, 0.0));
    }
    const std::string path = writeRaster(r, c.g, c.g.empty() ? 0 : 32633, GDT_Float32, "GTiff",
                                         std::string(c.name) + ".tif");
    ConversionRequest request = requestFor(path, false);
    request.heightMap.cellSize = c.cellSize;
    request.heightMap.rowCellSize = c.rowCellSize;
    std::ostringstream err;
    expectPlaces(r, cellLayout(c), convertTerrain(request, err));
}

INSTANTIATE_TEST_SUITE_P(
    RealRaster, RealRasterSpacing,
    ::testing::Values(
        SpacingCase{"rows_26_4_apart_columns_33_3_north_up", 137, 211,
                    {512345.25, 0.5, 0.0, 5400123.5, 0.0, -0.5}, 26.4, 33.3},
        SpacingCase{"rows_26_4_apart_columns_33_3_north_down", 137, 211,
                    {512345.25, 0.5, 0.0, 5300018.0, 0.0, 0.5}, 26.4, 33.3},
        SpacingCase{"rows_26_4_apart_columns_33_3_no_georeference", 137, 211, {}, 26.4, 33.3},
        SpacingCase{"one_size_0_3_north_down", 211, 137,
                    {523456.789, 0.05, 0.0, 8512345.678, 0.0, 0.05}, 0.3, std::nullopt}),
    CaseName{});

// The same ground written north up and north down, given a cell size: the same heights at
// the same places, once both are centred.
TEST(RealRasterNorthDown, GivenACellSizeLiesAsTheSameGroundNorthUp) {
    const int columns = 137, rows = 211;
    const std::vector<double> ground = groundHeights(columns, rows, 400.0, 300.0, 900.0, 31);
    Raster up, down;
    up.columns = down.columns = columns;
    up.rows = down.rows = rows;
    down.samples.resize(ground.size());
    for (int r = 0; r < rows; ++r) {  // r counts from the north
        for (int i = 0; i < columns; ++i) {
            const double s = stored(SampleType::float32, ground[up.at(i, r)], 1.0, 0.0);
            up.samples.push_back(s);
            down.samples[down.at(i, rows - 1 - r)] = s;
        }
    }
    const double cell = 2.5;
    const std::vector<double> gUp = {512000.0, 2.0, 0.0, 5400422.0, 0.0, -2.0};
    const std::vector<double> gDown = {512000.0, 2.0, 0.0, 5400000.0, 0.0, 2.0};
    std::vector<std::set<CornerKey>> corners;
    for (const auto& [raster, g, name] :
         {std::tuple{&up, gUp, "north-up.tif"}, std::tuple{&down, gDown, "north-down.tif"}}) {
        const std::string path = writeRaster(*raster, g, 32633, GDT_Float32, "GTiff", name);
        ConversionRequest request = requestFor(path, false);
        request.heightMap.cellSize = cell;
        std::ostringstream err;
        expectPlaces(*raster, cellLayout({name, columns, rows, g, cell, std::nullopt}),
                     convertTerrain(request, err));
        request.centre = true;
        const ConvertedTerrain centred = convertTerrain(request, err);
        std::set<CornerKey> set;
        for (const Face& f : centred.faces) {
            for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
                set.insert({v->x, v->y, v->z});
            }
        }
        corners.push_back(std::move(set));
    }
    EXPECT_EQ(corners[0].size(), static_cast<std::size_t>(columns * rows));
    EXPECT_TRUE(corners[0] == corners[1]) << "north down lies otherwise than north up";
}

// Rasters in degrees: placed in metres of their UTM zone, neighbouring samples as far apart
// as the arcs between them on the WGS84 ellipsoid.
struct DegreeCase {
    const char* name;
    double latitude;   // of the raster's top left corner
    double longitude;
    int columns;
    int rows;
    double step;       // degrees between samples both ways
};

class RealRasterDegrees : public ::testing::TestWithParam<DegreeCase> {};

TEST_P(RealRasterDegrees, AreNeighbouringSamplesTheirDistanceApartInMetres) {
    const DegreeCase& c = GetParam();
    Raster r;
    r.columns = c.columns;
    r.rows = c.rows;
    for (const double h : groundHeights(c.columns, c.rows, 3000.0, 300.0, 900.0, 41)) {
        r.samples.push_back(stored(SampleType::float32, h, 1.0, 0.0));
    }
    const std::vector<double> g = {c.longitude, c.step, 0.0, c.latitude, 0.0, -c.step};
    const std::string path =
        writeRaster(r, g, 4326, GDT_Float32, "GTiff", std::string(c.name) + ".tif");
    std::ostringstream err;
    const ConvertedTerrain t = convertTerrain(requestFor(path, true), err);
    EXPECT_EQ(t.faces.size(), 2u * static_cast<std::size_t>((c.columns - 1) * (c.rows - 1)));
    EXPECT_TRUE(std::all_of(t.faces.begin(), t.faces.end(),
                            [](const Face& f) { return upTurn(f.v0, f.v1, f.v2) > 0.0; }))
        << "a triangle faces down";

    const double middleLongitude = c.longitude + 0.5 * c.columns * c.step;
    const double middleLatitude = c.latitude - 0.5 * c.rows * c.step;
    const int zone = static_cast<int>(std::floor((middleLongitude + 180.0) / 6.0)) + 1;
    const bool north = middleLatitude >= 0.0;
    const std::string zoneText =
        "UTM zone " + std::to_string(zone) + (north ? " north" : " south");
    EXPECT_EQ(linesWith(err.str(), "degrees").size(), 1u) << err.str();
    EXPECT_EQ(linesWith(err.str(), zoneText).size(), 1u) << err.str();

    // Which corner is which sample: near where the zone's own projection puts it (only to
    // tell them apart; the distances are measured from the corners).
    OGRSpatialReferenceH from = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH to = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(from, 4326);
    OSRImportFromEPSG(to, (north ? 32600 : 32700) + zone);
    OSRSetAxisMappingStrategy(from, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(to, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH project = OCTNewCoordinateTransformation(from, to);
    ASSERT_NE(project, nullptr);
    const double bucket = 10.0;
    std::map<std::pair<long, long>, std::vector<Vector3>> byPlace;
    for (const Face& f : t.faces) {
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            byPlace[{std::lround(v->x / bucket), std::lround(v->z / bucket)}].push_back(*v);
        }
    }
    std::vector<Vector3> corner(r.samples.size());
    for (int j = 0; j < c.rows; ++j) {
        for (int i = 0; i < c.columns; ++i) {
            double x = c.longitude + (i + 0.5) * c.step;
            double y = c.latitude - (j + 0.5) * c.step;
            ASSERT_TRUE(OCTTransform(project, 1, &x, &y, nullptr));
            const double px = x + t.move.x, pz = -y + t.move.z;
            std::optional<Vector3> nearest;
            for (long bx = std::lround(px / bucket) - 1; bx <= std::lround(px / bucket) + 1; ++bx) {
                for (long bz = std::lround(pz / bucket) - 1; bz <= std::lround(pz / bucket) + 1; ++bz) {
                    const auto found = byPlace.find({bx, bz});
                    if (found == byPlace.end()) {
                        continue;
                    }
                    for (const Vector3& v : found->second) {
                        if (std::hypot(v.x - px, v.z - pz) < 0.25 * bucket) {
                            nearest = v;
                        }
                    }
                }
            }
            ASSERT_TRUE(nearest) << "sample (" << i << ", " << j << ") is no corner";
            corner[r.at(i, j)] = *nearest;
        }
    }
    OCTDestroyCoordinateTransformation(project);
    OSRDestroySpatialReference(from);
    OSRDestroySpatialReference(to);

    const double radians = std::numbers::pi / 180.0;
    double worst = 0.0;
    for (int j = 0; j < c.rows; ++j) {
        const double phi = (c.latitude - (j + 0.5) * c.step) * radians;
        const double w = 1.0 - wgs84E2 * std::sin(phi) * std::sin(phi);
        // Along a parallel: the radius of the parallel, N cos(latitude), times the angle.
        const double alongRow = wgs84A / std::sqrt(w) * std::cos(phi) * c.step * radians;
        // Along a meridian, to the next row south: the meridian's radius of curvature
        // halfway, M = a (1 - e^2) / w^1.5.
        const double phiHalf = phi - 0.5 * c.step * radians;
        const double wHalf = 1.0 - wgs84E2 * std::sin(phiHalf) * std::sin(phiHalf);
        const double alongColumn = wgs84A * (1.0 - wgs84E2) / std::pow(wHalf, 1.5) * c.step * radians;
        for (int i = 0; i < c.columns; ++i) {
            const Vector3& a = corner[r.at(i, j)];
            if (i + 1 < c.columns) {
                const Vector3& b = corner[r.at(i + 1, j)];
                const double d = std::hypot(b.x - a.x, b.z - a.z);
                worst = std::max(worst, std::fabs(d / alongRow - 1.0));
                EXPECT_NEAR(d, alongRow, degreeDistanceShare * alongRow) << "row " << j << ", column " << i;
                EXPECT_GT(b.x - a.x, std::fabs(b.z - a.z)) << "east is not along +x";
            }
            if (j + 1 < c.rows) {
                const Vector3& b = corner[r.at(i, j + 1)];
                const double d = std::hypot(b.x - a.x, b.z - a.z);
                worst = std::max(worst, std::fabs(d / alongColumn - 1.0));
                EXPECT_NEAR(d, alongColumn, degreeDistanceShare * alongColumn) << "row " << j << ", column " << i;
                EXPECT_GT(b.z - a.z, std::fabs(b.x - a.x)) << "south is not along +z";
            }
            EXPECT_EQ(a.y, static_cast<float>(r.height(i, j) + t.move.y));
        }
    }
    std::cout << "[ degrees ] " << c.name << ": distances within " << 100.0 * worst
              << " % of the ellipsoid's arcs\n";
}

INSTANTIATE_TEST_SUITE_P(
    RealRaster, RealRasterDegrees,
    ::testing::Values(DegreeCase{"san_francisco_37_8_north", 37.8, -122.4, 120, 90, 0.0003},
                      DegreeCase{"melbourne_37_8_south", -37.8, 144.9, 90, 120, 0.0003},
                      DegreeCase{"sydney_33_9_south", -33.9, 151.2, 101, 77, 0.0003}),
    CaseName{});

// A 16-bit PNG without georeference whose samples reach 65,000: raw steps, not metres; the
// user is told once to give --height-scale, and not when it is given.
TEST(RealRasterSixteenBitPng, HintsAtHeightScaleOnceAndNotWhenGiven) {
    Raster r;
    r.columns = 200;
    r.rows = 150;
    for (const double h : groundHeights(r.columns, r.rows, 1.0e6, 2000.0, 65000.0, 51)) {
        r.samples.push_back(std::clamp(std::round(h), 0.0, 65000.0));
    }
    ASSERT_GT(*std::max_element(r.samples.begin(), r.samples.end()), 9000.0);
    const std::string path = writeRaster(r, {}, 0, GDT_UInt16, "PNG", "steps.png");
    std::ostringstream err;
    convertTerrain(requestFor(path, false), err);
    EXPECT_EQ(linesWith(err.str(), "--height-scale").size(), 1u) << err.str();

    ConversionRequest scaled = requestFor(path, false);
    scaled.heightMap.heightScale = 0.1;
    std::ostringstream scaledErr;
    const ConvertedTerrain t = convertTerrain(scaled, scaledErr);
    EXPECT_TRUE(linesWith(scaledErr.str(), "--height-scale").empty()) << scaledErr.str();
    float highest = -std::numeric_limits<float>::infinity();
    for (const Face& f : t.faces) {
        highest = std::max({highest, f.v0.y, f.v1.y, f.v2.y});
    }
    EXPECT_EQ(highest,
              static_cast<float>(*std::max_element(r.samples.begin(), r.samples.end()) * 0.1));
}

}  // namespace

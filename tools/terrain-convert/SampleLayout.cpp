#include "SampleLayout.h"

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "ConvertError.h"
#include "HeightMapImport.h"
#include "math/QuotedWord.h"

namespace {

// GDAL's six numbers: a pixel's top left corner at column i, row j lies at east
// g0 + i g1 + j g2, north g3 + i g4 + j g5 (or longitude and latitude).
struct GeoTransform {
    double g[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    bool present = false;
};

GeoTransform geoTransformOf(GDALDatasetH dataset) {
    GeoTransform t;
    // GDAL answers the identity for a raster without one (a PNG, a bare TIFF).
    t.present = GDALGetGeoTransform(dataset, t.g) == CE_None &&
                !(t.g[0] == 0 && t.g[1] == 1 && t.g[2] == 0 && t.g[3] == 0 && t.g[4] == 0 &&
                  t.g[5] == 1);
    return t;
}

bool inDegrees(GDALDatasetH dataset) {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    return reference != nullptr && OSRIsGeographic(reference) != 0;
}

// The unit vector along (a, b), or (fallbackA, fallbackB) when it has no length.
void direction(double a, double b, double fallbackA, double fallbackB, double& outA,
               double& outB) {
    const double length = std::hypot(a, b);
    if (!(length > 0.0) || !std::isfinite(length)) {
        outA = fallbackA;
        outB = fallbackB;
        return;
    }
    outA = a / length;
    outB = b / length;
}

void destroyTransformation(void* transformation) {
    OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(transformation));
}

}  // namespace

SampleLayout SampleLayout::of(GDALDatasetH dataset, const HeightMapPlacement& placement,
                              const std::string& path, std::ostream& err) {
    SampleLayout layout;
    layout.path = path;
    const GeoTransform t = geoTransformOf(dataset);
    const double* g = t.g;
    if (placement.cellSize) {
        const double along = *placement.cellSize;
        const double across = placement.rowCellSize.value_or(along);
        // A step along a row goes (g1, g4) east and north, that is (g1, -g4) in x and z;
        // without a georeference, along +x and, from row to row, +z.
        double cx = 1.0, cz = 0.0, rx = 0.0, rz = 1.0;
        if (t.present) {
            direction(g[1], -g[4], 1.0, 0.0, cx, cz);
            direction(g[2], -g[5], 0.0, 1.0, rx, rz);
        }
        layout.x0 = 0.0;
        layout.z0 = 0.0;
        layout.dxi = cx * along;
        layout.dzi = cz * along;
        layout.dxj = rx * across;
        layout.dzj = rz * across;
        return layout;
    }
    if (!t.present) {
        return layout;
    }
    // A sample stands for the middle of its pixel.
    const double east0 = g[0] + 0.5 * g[1] + 0.5 * g[2];
    const double north0 = g[3] + 0.5 * g[4] + 0.5 * g[5];
    if (!inDegrees(dataset)) {
        layout.x0 = east0;
        layout.dxi = g[1];
        layout.dxj = g[2];
        layout.z0 = -north0;
        layout.dzi = -g[4];
        layout.dzj = -g[5];
        return layout;
    }

    // In degrees: longitude and latitude by the transform, then into metres.
    layout.x0 = east0;
    layout.dxi = g[1];
    layout.dxj = g[2];
    layout.z0 = north0;
    layout.dzi = g[4];
    layout.dzj = g[5];
    const double columns = GDALGetRasterXSize(dataset);
    const double rows = GDALGetRasterYSize(dataset);
    const double longitude = g[0] + 0.5 * columns * g[1] + 0.5 * rows * g[2];
    const double latitude = g[3] + 0.5 * columns * g[4] + 0.5 * rows * g[5];
    const auto refuse = [&](const std::string& why) {
        return ConvertError(quotedPath(path) + ": its georeference is in degrees, and " + why +
                            "; give --cell with the distance between samples");
    };
    if (!(std::fabs(longitude) <= 180.0 && std::fabs(latitude) <= 84.0)) {
        throw refuse("its middle (longitude " + std::to_string(longitude) + ", latitude " +
                     std::to_string(latitude) + ") lies outside the UTM zones");
    }
    const int zone = std::min(60, static_cast<int>(std::floor((longitude + 180.0) / 6.0)) + 1);
    const bool north = latitude >= 0.0;

    OGRSpatialReferenceH source = OSRClone(GDALGetSpatialRef(dataset));
    OGRSpatialReferenceH target = OSRNewSpatialReference(nullptr);
    // Longitude first, latitude second, whatever order the systems' authorities give.
    OSRSetAxisMappingStrategy(source, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(target, OAMS_TRADITIONAL_GIS_ORDER);
    const bool made = OSRCopyGeogCSFrom(target, source) == OGRERR_NONE &&
                      OSRSetProjCS(target, "UTM") == OGRERR_NONE &&
                      OSRSetUTM(target, zone, north ? 1 : 0) == OGRERR_NONE;
    OGRCoordinateTransformationH transformation =
        made ? OCTNewCoordinateTransformation(source, target) : nullptr;
    OSRDestroySpatialReference(source);
    OSRDestroySpatialReference(target);
    if (transformation == nullptr) {
        throw refuse("GDAL cannot carry it into metres of UTM zone " + std::to_string(zone));
    }
    layout.toMetres.reset(transformation, destroyTransformation);
    err << "terrain-convert: " << quotedPath(path)
        << ": its georeference is in degrees; the samples are placed in metres of UTM zone "
        << zone << (north ? " north" : " south")
        << " on its own datum (--cell lays them out evenly instead)" << std::endl;
    return layout;
}

void SampleLayout::placeRow(long long row, std::vector<double>& xs, std::vector<double>& zs) const {
    const double j = static_cast<double>(row);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double column = static_cast<double>(i);
        xs[i] = x0 + dxi * column + dxj * j;
        zs[i] = z0 + dzi * column + dzj * j;
    }
    if (!toMetres) {
        return;
    }
    std::vector<int> carried(xs.size(), 0);
    if (OCTTransformEx(static_cast<OGRCoordinateTransformationH>(toMetres.get()),
                       static_cast<int>(xs.size()), xs.data(), zs.data(), nullptr,
                       carried.data()) == 0 ||
        std::find(carried.begin(), carried.end(), 0) != carried.end()) {
        throw ConvertError(quotedPath(path) + ": row " + std::to_string(row) +
                           ": GDAL cannot carry its places from degrees into metres; give "
                           "--cell with the distance between samples");
    }
    // Easting east, northing north: north along -z.
    for (double& z : zs) {
        z = -z;
    }
}

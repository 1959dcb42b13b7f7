#pragma once

#include <gdal.h>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct HeightMapPlacement;

// Where the samples of a raster lie in x and z, in double: east along +x, north along -z.
// - Georeferenced in a projected system (metres, feet): the middle of each sample's pixel,
//   by the raster's own transform, rows north or south, columns east or west, turned or not.
// - Georeferenced in degrees: the same middles, carried by GDAL's coordinate transformation
//   into the UTM zone of the raster's middle (on the raster's own datum, so that nothing
//   is looked up or downloaded): cells a metre wide are a metre wide both ways.
// - Given a cell size: evenly spaced from the origin, in the georeference's directions
//   (east along +x, north along -z), or row 0 at z = 0 and the rows along +z without one.
class SampleLayout {
  public:
    // Writes the UTM line to err for a raster in degrees; throws ConvertError when GDAL
    // cannot carry its places into metres.
    static SampleLayout of(GDALDatasetH dataset, const HeightMapPlacement& placement,
                           const std::string& path, std::ostream& err);

    // The places of the samples of row j, columns 0 to xs.size() - 1.
    void placeRow(long long row, std::vector<double>& xs, std::vector<double>& zs) const;

  private:
    // The affine map from a sample's (column, row) to its x and z (or to its longitude and
    // latitude, for a raster in degrees): x = x0 + i dxi + j dxj, z = z0 + i dzi + j dzj.
    double x0 = 0.0, dxi = 1.0, dxj = 0.0;
    double z0 = 0.0, dzi = 0.0, dzj = 1.0;
    // Set for a raster in degrees: from its longitude and latitude to its UTM zone.
    std::shared_ptr<void> toMetres;
    std::string path;
};

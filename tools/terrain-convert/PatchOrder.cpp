#include "PatchOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>

namespace {

constexpr int curveBits = 16;
constexpr std::uint32_t curveSide = std::uint32_t{1} << curveBits;

// The distance along the Hilbert curve of side curveSide to the place (x, y).
std::uint64_t hilbertDistance(std::uint32_t x, std::uint32_t y) {
    std::uint64_t d = 0;
    for (std::uint32_t s = curveSide / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) != 0 ? 1 : 0;
        const std::uint32_t ry = (y & s) != 0 ? 1 : 0;
        d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        // Turn the quadrant so that the curve inside it starts and ends where it should.
        if (ry == 0) {
            if (rx == 1) {
                x = curveSide - 1 - x;
                y = curveSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

}  // namespace

void orderIntoPatches(std::vector<SourceFace>& faces) {
    if (faces.size() < 2) {
        return;
    }
    std::vector<double> mx(faces.size());
    std::vector<double> mz(faces.size());
    double xLow = std::numeric_limits<double>::infinity();
    double xHigh = -xLow;
    double zLow = xLow;
    double zHigh = -xLow;
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const SourceFace& f = faces[k];
        mx[k] = (f.v0.x + f.v1.x + f.v2.x) / 3.0;
        mz[k] = (f.v0.z + f.v1.z + f.v2.z) / 3.0;
        xLow = std::min(xLow, mx[k]);
        xHigh = std::max(xHigh, mx[k]);
        zLow = std::min(zLow, mz[k]);
        zHigh = std::max(zHigh, mz[k]);
    }
    // One scale for both axes, so that a place is square and a run of the curve is as
    // deep as it is wide. Triangles all in one place (or a span beyond the doubles) share
    // place 0 and keep their order.
    const double span = std::max(xHigh - xLow, zHigh - zLow);
    const double scaled = (curveSide - 1) / span;
    const double perUnit = span > 0.0 && std::isfinite(scaled) ? scaled : 0.0;
    std::vector<std::pair<std::uint64_t, std::size_t>> keys(faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const auto place = [&](double v, double low) {
            const double at = (v - low) * perUnit;
            return at > 0.0 ? static_cast<std::uint32_t>(
                                  std::min(at, static_cast<double>(curveSide - 1)))
                            : std::uint32_t{0};
        };
        keys[k] = {hilbertDistance(place(mx[k], xLow), place(mz[k], zLow)), k};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<SourceFace> ordered;
    ordered.reserve(faces.size());
    for (const auto& key : keys) {
        ordered.push_back(faces[key.second]);
    }
    faces = std::move(ordered);
}

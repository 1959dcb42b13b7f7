/*
 * Rounds the placed terrain from double to float and refuses it when that would shift corners too
 * far for the size of its triangles. roundToFloats converts each corner while it keeps the largest
 * shift and where it happened, then compares that shift with the median edge from
 * typicalEdgeLength. The check is relative, so the same shift may pass on a coarse terrain and
 * fail on a fine one.
 */
#include "TerrainRounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "ConvertError.h"
#include "math/QuotedWord.h"

namespace {

// Triangles whose edges typicalEdgeLength measures at most: the median of a million
// is as good as that of all, in a fraction of the memory.
constexpr std::size_t edgeSampleTriangles = std::size_t{1} << 20;

double distance(const Point3d& a, const Point3d& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

std::string pointText(const Point3d& p) {
    std::ostringstream text;
    // 17 significant digits are enough to tell any two doubles apart, so the message shows the
    // exact corner.
    text.precision(17);
    text << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return text.str();
}

}  // namespace

double typicalEdgeLength(const std::vector<SourceFace>& faces) {
    // Below 2097152 faces the quotient is 0 or 1, so each face is measured; the lower limit of 1
    // keeps the loop moving on small terrains.
    const std::size_t stride = std::max<std::size_t>(1, faces.size() / edgeSampleTriangles);
    std::vector<double> lengths;
    lengths.reserve(3 * (faces.size() / stride + 1));
    for (std::size_t k = 0; k < faces.size(); k += stride) {
        const SourceFace& f = faces[k];
        for (const double length : {distance(f.v0, f.v1), distance(f.v1, f.v2), distance(f.v2, f.v0)}) {
            // Edges without length would pull the median down, and a NaN would break the ordering
            // that nth_element relies on.
            if (length > 0.0 && std::isfinite(length)) {
                lengths.push_back(length);
            }
        }
    }
    if (lengths.empty()) {
        return 0.0;
    }
    // With an even count this is the upper of the two middle lengths: 1, 2, 3, 4 gives 3.
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    return *middle;
}

std::vector<Face> roundToFloats(const std::vector<SourceFace>& faces, const std::string& path,
                                RoundingAdvice advice) {
    std::vector<Face> rounded;
    rounded.reserve(faces.size());
    double largestMove = 0.0;
    Point3d movedMost;
    const auto toFloat = [&](const Point3d& p) {
        Vector3 v;
        for (int i = 0; i < 3; ++i) {
            // In range when it rounds to a finite float: up to half a float's step beyond
            // the largest, which its shortest text (3.4028235e+38) reads as.
            v[i] = static_cast<float>(p[i]);
            // Also catches a NaN, for which the message leaves out the hint about scales.
            if (!std::isfinite(v[i])) {
                throw ConvertError(quotedPath(path) + ": the corner " + pointText(p) +
                                   " lies beyond the range of floats once placed" +
                                   (std::isnan(p[i]) ? "" : " (a smaller --scale or --height-scale?)"));
            }
            // Measured on each axis by itself, not as a distance. Near 5000000 floats lie 0.5
            // apart, so 5000000.2 becomes 5000000 and moves by 0.2.
            const double moved = std::fabs(static_cast<double>(v[i]) - p[i]);
            if (moved > largestMove) {
                largestMove = moved;
                movedMost = p;
            }
        }
        return v;
    };
    for (const SourceFace& f : faces) {
        rounded.push_back(Face{toFloat(f.v0), toFloat(f.v1), toFloat(f.v2)});
    }
    const double edge = typicalEdgeLength(faces);
    // With no measurable edge the limit is 0, and only corners that floats hold exactly pass.
    if (largestMove > largestRoundingPerEdge * edge) {
        std::ostringstream text;
        text.precision(6);
        text << quotedPath(path) << ": floats cannot hold its corners where they lie: the one at "
             << pointText(movedMost) << " would move by " << largestMove << ", "
             << largestMove / edge << " of its typical edge of " << edge << "; ";
        if (advice == RoundingAdvice::giveCentre) {
            text << "give --centre to move it over the drop square first, which keeps it exact "
                    "(the move is printed)";
        } else {
            text << "even moved over the drop square it is too wide for its cells in floats: "
                    "convert a smaller part of it";
        }
        throw ConvertError(text.str());
    }
    return rounded;
}

/*
 * Makes one pass over the faces that gathers the bounds of the vertices and feeds each triangle to
 * TerrainWarnings, whose counts of drop points tell how many have ground. The text is then put
 * together from both and from the move.
 */
#include "ConversionSummary.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

#include "NumberText.h"
#include "math/QuotedWord.h"
#include "world/TerrainWarnings.h"

namespace {

// The shortest decimal that reads back as the same double: the move, to undo it exactly.
std::string shortest(double value) {
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // the buffer suffices and the error code is not looked at.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace

std::string conversionSummary(const std::string& output, const std::vector<Face>& faces,
                              const TerrainMove& move, bool centred) {
    // Starting from infinities, the first vertex sets every bound.
    float low[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity()};
    float high[3] = {-low[0], -low[1], -low[2]};
    TerrainWarnings warnings;
    for (const Face& f : faces) {
        for (const Vector3* v : {&f.v0, &f.v1, &f.v2}) {
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], (*v)[i]);
                high[i] = std::max(high[i], (*v)[i]);
            }
        }
        warnings.addTriangle(f.v0, f.v1, f.v2);
    }
    std::ostringstream text;
    // With 1681 drop points of which 81 are uncovered, 1600 have ground.
    const std::size_t grounded = warnings.dropPointCount() - warnings.uncoveredDropPointCount();
    text << "terrain-convert: wrote " << quotedPath(output) << ": " << faces.size()
         << (faces.size() == 1 ? " triangle" : " triangles") << "; x from " << formatFloat(low[0])
         << " to " << formatFloat(high[0]) << ", z from " << formatFloat(low[2]) << " to "
         << formatFloat(high[2]) << ", heights from " << formatFloat(low[1]) << " to "
         << formatFloat(high[1]) << "; " << grounded << " of " << warnings.dropPointCount()
         << " drop points have ground";
    // A terrain already centred gets no hint, since the option has been used.
    if (grounded < warnings.dropPointCount() && !centred) {
        text << " (--centre moves the terrain over them)";
    }
    if (move.moves()) {
        // These are doubles in full, unlike the bounds, which are floats: subtracting them must
        // give back the source's coordinates.
        text << "; moved by (" << shortest(move.x) << ", " << shortest(move.y) << ", "
             << shortest(move.z) << ")";
    } else {
        text << "; not moved";
    }
    return text.str();
}

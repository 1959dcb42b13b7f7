/*
 * Reads the grid as words between white space: header pairs up to the first word that is no
 * keyword, then samples to the end of the file. Only the width is kept from the header, to turn a
 * sample's running index into its row and column. The first bad sample throws.
 */
#include "AsciiGridSamples.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>

#include "ConvertError.h"
#include "math/DecimalWord.h"
#include "math/QuotedWord.h"

namespace {

bool isHeaderKeyword(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* keyword : {"ncols", "nrows", "xllcorner", "xllcenter", "yllcorner",
                                "yllcenter", "cellsize", "dx", "dy", "nodata_value"}) {
        if (word == keyword) {
            return true;
        }
    }
    return false;
}

}  // namespace

void checkAsciiGridSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ConvertError(quotedPath(path) + ": cannot read");
    }
    std::string word;
    long long columns = 0;
    // The header: a keyword and its value a line.
    while (file >> word && isHeaderKeyword(word)) {
        // The value is taken after whatever keyword, or it would end the header as if it were the
        // first sample.
        std::string value;
        file >> value;
        std::string lower = word;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "ncols") {
            double count = 0.0;
            if (parseDecimalWord(value, count) == NumberWord::ok && count >= 1.0 && count < 1e15) {
                columns = static_cast<long long>(count);
            }
        }
    }
    if (columns <= 0) {
        return;  // GDAL refuses a grid without its width itself
    }
    long long index = 0;
    // The header loop has already read the first sample into word, so it is checked before the
    // next read.
    do {
        double sample = 0.0;
        // The negated comparison also holds for NaN, which a plain > would let through.
        if (parseDecimalWord(word, sample) != NumberWord::ok ||
            !(std::fabs(sample) <= std::numeric_limits<float>::max())) {
            // With 300 columns the sample of index 604 is in row 604 / 300 = 2, column 604 % 300 =
            // 4, wherever the file breaks its lines.
            throw ConvertError(quotedPath(path) + ": row " + std::to_string(index / columns) +
                               ", column " + std::to_string(index % columns) + ": the sample " +
                               quotedWord(word) +
                               " is not a decimal number within the range of floats");
        }
        ++index;
    } while (file >> word);
    if (file.bad()) {
        throw ConvertError(quotedPath(path) + ": cannot read");
    }
}

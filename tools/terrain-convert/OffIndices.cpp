/*
 * Walks the text of an OFF file line by line: keyword, counts, vertex lines, then faces, comparing
 * each corner index with the declared vertex count. Only an index out of range throws; wherever
 * the text stops fitting this layout, the check returns quietly.
 */
#include "OffIndices.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "ConvertError.h"
#include "math/QuotedWord.h"

namespace {

// The next line with something on it, without its comment; false at the end.
bool nextLine(std::istream& in, std::string& line) {
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

void checkOffIndices(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!nextLine(file, line)) {
        return;
    }
    std::istringstream header(line);
    std::string keyword;
    header >> keyword;
    // Only the ending is compared, so prefixed keywords such as COFF pass too.
    if (keyword.size() < 3 || keyword.compare(keyword.size() - 3, 3, "OFF") != 0) {
        return;
    }
    std::string rest;
    if (header >> rest && rest == "BINARY") {
        return;
    }
    // The counts may follow the keyword on its line or stand on the next.
    std::istringstream counts(rest.empty() ? std::string() : rest + " " + std::string(std::istreambuf_iterator<char>(header), {}));
    long long vertices = -1, faces = -1;
    // "OFF 8 6 12" gives 8 vertices and 6 faces here; after a bare "OFF" the stream is empty,
    // extraction fails and the next line is tried.
    if (!(counts >> vertices >> faces)) {
        if (!nextLine(file, line)) {
            return;
        }
        std::istringstream next(line);
        if (!(next >> vertices >> faces)) {
            return;
        }
    }
    if (vertices < 0 || faces < 0) {
        return;
    }
    // Vertex lines are passed over unparsed, one per vertex, to reach the first face.
    for (long long v = 0; v < vertices; ++v) {
        if (!nextLine(file, line)) {
            return;
        }
    }
    for (long long f = 0; f < faces && nextLine(file, line); ++f) {
        std::istringstream face(line);
        long long corners = 0;
        if (!(face >> corners) || corners < 0) {
            return;
        }
        // Anything after the corners, such as a colour, is not read.
        for (long long k = 0; k < corners; ++k) {
            long long index = 0;
            if (!(face >> index)) {
                return;
            }
            // With 8 vertices, 7 is the last valid index.
            if (index < 0 || index >= vertices) {
                throw ConvertError(quotedPath(path) + ": face " + std::to_string(f) + " names vertex " +
                                   std::to_string(index) + " of " + std::to_string(vertices));
            }
        }
    }
}

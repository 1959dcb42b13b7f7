/*
 * Remainders of the running index scatter the lines without a random source.
 */
#include "DropLines.h"

#include <cstdio>

std::string shortDropLines(std::size_t count) {
    std::string lines;
    char line[160];
    for (std::size_t n = 0; n < count; ++n) {
        // n = 1 gives x = -12.081; x repeats only after 40000 lines.
        const double x = static_cast<double>(n * 7919 % 40000) / 1000.0 - 20.0;
        const double z = static_cast<double>(n * 104729 % 40000) / 1000.0 - 20.0;
        std::snprintf(line, sizeof line, "%.4f 3 %.4f %.4f -1 %.4f 0.1\n", x, z, x + 0.05, z - 0.03);
        lines += line;
    }
    return lines;
}

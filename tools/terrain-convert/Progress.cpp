/*
 * Compares the caller's count with the next tenth not yet reported and writes the lines that are
 * due.
 */
#include "Progress.h"

#include <ostream>

Progress::Progress(std::ostream& err, std::string stage, std::size_t total, const char* unit)
    : err(err), stage(std::move(stage)), total(total), unit(unit) {}

void Progress::update(std::size_t done) {
    if (total < largeWork) {
        return;
    }
    // One call can pass several tenths: of 1000000, a first call with 250000 writes 10 % and 20 %.
    while (nextTenth <= 10 && done * 10 >= nextTenth * total) {
        err << "terrain-convert: " << stage << ": " << nextTenth * 10 << " % (" << done << " of "
            << total << " " << unit << ")" << std::endl;
        ++nextTenth;
    }
}

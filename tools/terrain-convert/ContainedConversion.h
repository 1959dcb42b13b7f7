#pragma once

#include <cstddef>
#include <iosfwd>

#include "TerrainConversion.h"

// What one conversion may take before it is stopped.
struct ConversionLimits {
    // Bytes of memory (address space) for the reading and the conversion.
    std::size_t memoryBytes = std::size_t{8} << 30;
    // Seconds of wall-clock time for the reading and the conversion.
    double seconds = 600.0;
    // What a user changes to move the memory limit: the option, or the shell's own limit
    // where that is lower (convertContained holds the conversion to the lower of the two).
    const char* memorySetBy = "--memory-limit sets it";
};

// convertTerrain in a child process held to the limits, so that a file that crashes,
// hangs or balloons the import libraries (assimp and GDAL read what anybody wrote, and
// some of their readers fail on damaged files by crashing or looping) ends in one line
// that names the file and what happened, never in a signal, a hang or a machine out of
// memory. The child's lines for the user (progress, hints) go to err as they come. Throws
// ConvertError: the child's own, or "crashed (SIGSEGV)", "took longer than 600 s",
// "needed more than 8 GiB of memory", each with the option that sets the limit.
ConvertedTerrain convertContained(const ConversionRequest& request,
                                  const ConversionLimits& limits);

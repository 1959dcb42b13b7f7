#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "world/MeshFile.h"

// Runs the built terrain generator with the given arguments and returns its standard
// output, its standard error dropped (or, with errorsOnly, its standard error, its output
// dropped); status receives what pclose returns.
inline std::string runTerrainGen(const std::string& arguments, int& status,
                                 bool errorsOnly = false) {
    const char* dir = std::getenv("TRUNDLEBALL_BUILD_DIR");
    const std::string generator =
        std::string(dir != nullptr ? dir : TRUNDLEBALL_BUILD_DIR) + "/terrain-gen";
    const std::string command =
        generator + " " + arguments + (errorsOnly ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return {};
    }
    std::string output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    status = pclose(pipe);
    return output;
}

// The records that terrain-gen writes with the given arguments, read as the program reads
// a mesh file; a generator that fails is a test failure.
inline std::vector<MeshRecord> generatedRecords(const std::string& arguments) {
    int status = 0;
    const std::string text = runTerrainGen(arguments, status);
    EXPECT_EQ(status, 0) << "terrain-gen " << arguments;
    std::istringstream in(text);
    return readMeshRecords(in, "terrain-gen " + arguments, RecordCount::atLeastOne);
}

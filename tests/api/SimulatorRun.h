#pragma once

#include <string>
#include <vector>

// The simulator program of this build run as a user runs it, in a folder of its own:
// its status, standard output and standard error.
struct SimulatorRun {
    int status;
    std::string out;
    std::string err;
};

// Runs trundleball-sim with the words (each passed as one argument), standard input read
// from the text.
SimulatorRun runSimulatorProgram(const std::vector<std::string>& words, const std::string& input);

// A scratch folder for the calling test, made empty.
std::string scratchFolder(const std::string& name);

// The rows of a CSV text after its header, each as its numbers read back exactly (the
// simulator writes the shortest text that reads back as the same float).
std::vector<std::vector<float>> csvRows(const std::string& text);

// The shortest text that reads back as the same float.
std::string floatText(float value);

/*
 * Runs the built simulator through the shell, with files in a scratch folder standing in for its
 * standard streams, and converts between floats and text without loss. A run writes the input
 * file, waits for the command, and reads both output files back before the folder goes. Callers
 * can pass the captured output to the CSV reader.
 */
#include "SimulatorRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The word quoted for the shell: within single quotes, each single quote closed, escaped
// and opened again.
std::string shellWord(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string scratchFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(TRUNDLEBALL_BUILD_DIR) / "api-test-scratch" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

SimulatorRun runSimulatorProgram(const std::vector<std::string>& words, const std::string& input) {
    // Tells apart the runs within one process, as the process id does between processes: process
    // 812 uses run812-1, then run812-2.
    static int runs = 0;
    // Test processes run side by side: each has folders of its own.
    const std::string folder =
        scratchFolder("run" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    {
        // The stream's scope ends before the command starts, so the input is flushed and closed by
        // the time the simulator reads it.
        std::ofstream in(folder + "/in.txt", std::ios::binary);
        in << input;
    }
    std::string command = shellWord(std::string(TRUNDLEBALL_BUILD_DIR) + "/trundleball-sim");
    for (const std::string& word : words) {
        command += " " + shellWord(word);
    }
    command += " <" + shellWord(folder + "/in.txt") + " >" + shellWord(folder + "/out.txt") +
               " 2>" + shellWord(folder + "/err.txt");
    const int raw = std::system(command.c_str());
    // The status is -1 when the shell could not be started or was ended by a signal; otherwise it
    // is the shell's exit code.
    SimulatorRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWhole(folder + "/out.txt"),
                     readWhole(folder + "/err.txt")};
    std::filesystem::remove_all(folder);
    return run;
}

std::vector<std::vector<float>> csvRows(const std::string& text) {
    std::vector<std::vector<float>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<float> row;
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end) {
            float value = 0.0f;
            const std::from_chars_result read = std::from_chars(p, end, value);
            // Text that is no number and a value out of float's range both end here.
            if (read.ec != std::errc()) {
                throw std::runtime_error("not a number in the row: " + line);
            }
            row.push_back(value);
            p = read.ptr;
            // For "1.5,2" the first read stops at the comma, which is stepped over so that the
            // next starts at 2.
            if (p < end && *p == ',') {
                ++p;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

std::string floatText(float value) {
    char text[32];
    // No terminating null is written, so the string's length comes from the returned end pointer.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

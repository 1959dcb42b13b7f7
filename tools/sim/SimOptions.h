#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// What the simulator was asked to do, from its command line:
//
//   trundleball-sim run   [--mesh FILE] [--ball PX PY PZ VX VY VZ] [--dt SECONDS]
//                         [--steps N] [--seed N] [--brute-force] [--stats]
//   trundleball-sim sweep [--mesh FILE] [--brute-force] [--stats] [--threads N]
//                         [--malformed-lines end|row]
struct SimOptions {
    enum class Mode { run, sweep };

    Mode mode = Mode::run;
    std::string meshPath = "testfile.txt";
    // The ball's start: position then velocity; the ball's own defaults when absent.
    std::optional<std::array<float, 6>> ball;
    double dt = 1.0 / 60.0;
    std::int64_t steps = 600;
    std::optional<unsigned> seed;
    bool bruteForce = false;
    bool stats = false;
    // Threads that answer the sweep mode's lines: 0 for one per usable core.
    unsigned threads = 0;
    // What the sweep mode does with a line that does not read as a sweep: ends there (the
    // default, with one line on standard error and status 1), or answers it with a row
    // that says so and goes on (a program driving the mode line by line can recover).
    bool malformedLineRows = false;
};

// The outcome of reading the command line: options to run with, or an exit status after
// the parser has written help (standard output, status 0) or a usage error (standard
// error, status 2).
struct SimCommandLine {
    std::optional<SimOptions> options;
    int exitStatus = 0;
};

SimCommandLine parseSimCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);


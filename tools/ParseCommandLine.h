#pragma once

#include <CLI/CLI.hpp>

#include <optional>

// Reads the command line into the app's options. On --help CLI11 prints the help, and on a
// fault of the options its message; then the status that the tool exits with (0 after the
// help, 2 for every fault), or nothing when the tool goes on.
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    return std::nullopt;
}

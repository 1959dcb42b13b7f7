#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The program's own command line, read after the toolkit has taken its options out:
//
//   trundleball [MESH]
//
// Without MESH the program reads the first 4900 records of ./testfile.txt; with it, every
// record of that file.
struct ProgramArguments {
    std::optional<std::string> meshPath;
};

// The outcome of reading the command line: arguments to run with, or an exit status after
// writing the usage text (--help: standard output, status 0) or a usage error (standard
// error, status 2).
struct ProgramCommandLine {
    std::optional<ProgramArguments> arguments;
    int exitStatus = 0;
};

ProgramCommandLine parseProgramCommandLine(int argc, const char* const* argv, std::ostream& out,
                                           std::ostream& err);
// Whether the command line asks for the usage text, which needs no display.
bool programHelpAsked(int argc, const char* const* argv);
const char* programUsage();

#pragma once

#include <iosfwd>

// The whole simulator behind its command line: reads the options, loads the terrain and
// runs or sweeps. Returns the exit status: 0 done, 1 a terrain or an input line that
// cannot be used, 2 a usage error.
int runSimulator(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                 std::ostream& err);

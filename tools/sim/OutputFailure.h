#pragma once

#include <cerrno>
#include <cstring>
#include <ostream>

// Says in one line that the rows could not be written (standard output on a full disk, or
// closed), with the system's reason, and returns the exit status 1. errno is that of the
// write that failed: call this right after the stream is seen to fail, before anything
// else can change it (the stream stops writing after its first failure).
inline int refuseOutput(std::ostream& err) {
    const int reason = errno;
    err << "trundleball-sim: cannot write its output (standard output): "
        << (reason != 0 ? std::strerror(reason) : "the write failed") << std::endl;
    return 1;
}

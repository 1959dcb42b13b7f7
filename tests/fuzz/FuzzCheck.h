#pragma once

#include <cstdio>
#include <cstdlib>

// A property that must hold for every input: when it does not, say which and where, and
// abort, so that libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, what)                                                         \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

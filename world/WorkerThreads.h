#pragma once

#include <cstddef>
#include <system_error>
#include <vector>

// Threads are a help, never a need: starts workers 1 .. wanted - 1 into workers, worker w
// running work(w), and stops at the first that cannot start (a process limit, no memory
// for its stack), which leaves its share to those that did, down to the calling thread
// alone. Returns the threads at work, the calling thread included. work must outlive the
// workers; the caller joins them.
template <typename Thread, typename Work>
std::size_t startWorkersOrDegrade(std::vector<Thread>& workers, std::size_t wanted,
                                  const Work& work) {
    for (std::size_t w = 1; w < wanted; ++w) {
        try {
            workers.emplace_back([&work, w] { work(w); });
        } catch (const std::system_error&) {
            break;
        }
    }
    return 1 + workers.size();
}

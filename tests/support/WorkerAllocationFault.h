#pragma once

#include <thread>

// While one of these lives, every allocation through operator new on any thread but the
// one that made it throws std::bad_alloc: the failure of a worker thread's allocation,
// brought about without a hook in the code under test. (This file replaces the global
// operator new of the test program that uses it; unarmed it is malloc.)
class WorkerAllocationFault {
  public:
    WorkerAllocationFault();
    ~WorkerAllocationFault();
    WorkerAllocationFault(const WorkerAllocationFault&) = delete;
    WorkerAllocationFault& operator=(const WorkerAllocationFault&) = delete;

    // How many allocations it has refused so far.
    static unsigned long refused();
};

/*
 * Routes global new and delete through malloc and free, with a shared flag that makes new throw on
 * threads other than the owner.
 */
#include "support/WorkerAllocationFault.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<unsigned long> refusals{0};
std::thread::id owner;  // written before armed is set, read after it is seen set

}  // namespace

WorkerAllocationFault::WorkerAllocationFault() {
    owner = std::this_thread::get_id();
    refusals = 0;
    // Stored last: the release pairs with the acquire load in operator new, which then sees this
    // owner.
    armed.store(true, std::memory_order_release);
}

WorkerAllocationFault::~WorkerAllocationFault() {
    armed.store(false, std::memory_order_release);
}

// The count outlives the object, until the next constructor zeroes it.
unsigned long WorkerAllocationFault::refused() {
    return refusals.load();
}

void* operator new(std::size_t size) {
    if (armed.load(std::memory_order_acquire) && std::this_thread::get_id() != owner) {
        ++refusals;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhaustion here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

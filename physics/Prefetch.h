#pragma once

#include <cstddef>

// Bytes of one line of the processor's cache: the unit of a fetch asked for ahead.
inline constexpr std::size_t cacheLine = 64;

// Asks the processor to fetch the bytes from address on into its cache, without waiting
// for them: the collision search asks for what it will read next so that the fetches
// overlap, where on a large terrain each would otherwise keep a query waiting.
inline void prefetch(const void* address, std::size_t bytes) {
    const char* first = static_cast<const char*>(address);
    for (std::size_t offset = 0; offset < bytes; offset += cacheLine) {
        __builtin_prefetch(first + offset);
    }
}

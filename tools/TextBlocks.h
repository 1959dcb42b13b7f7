#pragma once

#include <cstddef>
#include <string>

// The tools gather their output text in memory and hand it on a block at a time: one write
// for many lines costs far less than one a line. Hands text to write (a callable taking the
// string) once it holds at least block bytes, or whenever always is set, and empties it.
template <typename Write>
void writeWhenFull(std::string& text, std::size_t block, bool always, Write&& write) {
    if (always || text.size() >= block) {
        write(text);
        text.clear();
    }
}

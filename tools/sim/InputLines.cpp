#include "InputLines.h"

#include <algorithm>
#include <cstring>
#include <streambuf>

namespace {

// Bytes asked of the stream at a time: large enough that reading costs a few system calls
// per block, small enough that a block overshoots the lines asked for by little.
constexpr std::streamsize readPiece = 256 * 1024;

}  // namespace

InputLines::Read InputLines::readWaiting(std::streambuf& in, std::size_t wanted) {
    while (lineEnds.size() < wanted) {
        // What the stream can give without waiting: its own buffer, else what the pipe,
        // terminal or file behind it holds (0 or -1 when that is nothing or not known).
        const std::streamsize waiting = in.in_avail();
        if (waiting <= 0) {
            return Read::inputWaits;
        }
        const std::size_t old = text.size();
        text.resize(old + static_cast<std::size_t>(std::min(waiting, readPiece)));
        const std::streamsize got = in.sgetn(text.data() + old, std::min(waiting, readPiece));
        text.resize(old + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
        // The line ends among the new bytes.
        const char* const base = text.data();
        const char* at = base + old;
        const char* const stop = base + text.size();
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(stop - at))) {
            const char* const end = static_cast<const char*>(found);
            lineEnds.push_back(static_cast<std::size_t>(end - base));
            at = end + 1;
        }
        if (got <= 0) {
            return Read::inputWaits;
        }
    }
    return Read::blockFull;
}

bool InputLines::waitForInput(std::streambuf& in) {
    if (in.sgetc() != std::streambuf::traits_type::eof()) {
        return true;
    }
    const std::size_t begun = lineEnds.empty() ? 0 : lineEnds.back() + 1;
    if (text.size() > begun) {
        text += '\n';
        lineEnds.push_back(text.size() - 1);
    }
    return false;
}

void InputLines::continueInto(InputLines& next) {
    const std::size_t begun = lineEnds.empty() ? 0 : lineEnds.back() + 1;
    next.text.assign(text, begun);
    next.lineEnds.clear();
    text.resize(begun);
}

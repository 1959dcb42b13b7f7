#include "InputLines.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <streambuf>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes asked of the stream at a time: large enough that reading costs a few system calls
// per block, small enough that a block overshoots the lines asked for by little.
constexpr std::size_t readPiece = 256 * 1024;

// Notes where each '\n' of bytes from..to is. Sixteen bytes are compared at a time where
// the processor can: lines are short, and a call that looks for one line end at a time
// costs about as much as the line's bytes.
void findLineEnds(const char* bytes, std::size_t from, std::size_t to,
                  std::vector<std::size_t>& ends) {
    std::size_t at = from;
#if defined(__SSE2__)
    constexpr std::size_t width = 16;
    const __m128i lineEnd = _mm_set1_epi8('\n');
    for (; at + width <= to; at += width) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, lineEnd)));
        while (found != 0) {
            ends.push_back(at + static_cast<std::size_t>(__builtin_ctz(found)));
            found &= found - 1;
        }
    }
#endif
    for (; at < to; ++at) {
        if (bytes[at] == '\n') {
            ends.push_back(at);
        }
    }
}

}  // namespace

void InputLines::reserveMore(std::size_t more) {
    if (capacity - used >= more) {
        return;
    }
    const std::size_t grown = std::max(used + more, 2 * capacity);
    std::unique_ptr<char[]> larger(new char[grown]);
    if (used > 0) {
        std::memcpy(larger.get(), bytes.get(), used);
    }
    bytes = std::move(larger);
    capacity = grown;
}

void InputLines::noteFailure(const std::ios_base::failure& error) {
    // The file buffer throws a read error of the system (EIO, EISDIR, ...) with its errno.
    if (error.code().category() == std::generic_category() ||
        error.code().category() == std::system_category()) {
        failure = error.code().message();
    } else {
        failure = error.what();
    }
}

InputLines::Read InputLines::readWaiting(std::streambuf& in, std::size_t wanted) {
    // A line begun too long is noted once it is: nothing more is read after it.
    if (used - begunLine() > longestLine) {
        return Read::lineTooLong;
    }
    try {
        while (lineEnds.size() < wanted && begunLine() < blockBytes) {
            // What the stream can give without waiting: its own buffer, else what the pipe,
            // terminal or file behind it holds (0 or -1 when that is nothing or not known).
            const std::streamsize waiting = in.in_avail();
            if (waiting <= 0) {
                return Read::inputWaits;
            }
            const std::size_t asked = std::min(static_cast<std::size_t>(waiting), readPiece);
            reserveMore(asked);
            const std::streamsize got =
                in.sgetn(bytes.get() + used, static_cast<std::streamsize>(asked));
            if (got <= 0) {
                return Read::inputWaits;
            }
            const std::size_t from = used;
            used += static_cast<std::size_t>(got);
            findLineEnds(bytes.get(), from, used, lineEnds);
            if (used - begunLine() > longestLine) {
                return Read::lineTooLong;
            }
        }
    } catch (const std::ios_base::failure& error) {
        noteFailure(error);
        return Read::readFailed;
    }
    return Read::blockFull;
}

void InputLines::takeRestOfLine(std::streambuf& in) {
    using Traits = std::streambuf::traits_type;
    while (used - begunLine() <= longestLine) {
        const Traits::int_type c = in.sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            return;
        }
        reserveMore(1);
        bytes[used] = Traits::to_char_type(c);
        ++used;
        if (Traits::to_char_type(c) == '\n') {
            lineEnds.push_back(used - 1);
            return;
        }
    }
}

bool InputLines::waitForInput(std::streambuf& in) {
    try {
        if (in.sgetc() != std::streambuf::traits_type::eof()) {
            // A stream that tells nothing of what it holds (in_avail() 0 with a byte
            // waiting: a buffer kept in step with C's stdio, as std::cin is by default, or
            // one without a buffer) would never be read by readWaiting; its bytes are taken
            // one by one up to the end of the line that the waiting byte begins, which a
            // driver that writes whole lines never makes wait.
            if (in.in_avail() <= 0) {
                takeRestOfLine(in);
            }
            return true;
        }
    } catch (const std::ios_base::failure& error) {
        noteFailure(error);
        return false;
    }
    if (used > begunLine()) {
        reserveMore(1);
        bytes[used] = '\n';
        lineEnds.push_back(used);
        ++used;
    }
    return false;
}

void InputLines::continueInto(InputLines& next) {
    const std::size_t begun = begunLine();
    next.lineEnds.clear();
    next.used = 0;
    next.reserveMore(used - begun);
    if (used > begun) {
        std::memcpy(next.bytes.get(), bytes.get() + begun, used - begun);
    }
    next.used = used - begun;
    used = begun;
}

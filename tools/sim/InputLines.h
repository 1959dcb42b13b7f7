#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

// A block of input lines, read from a stream in large pieces of whatever it has waiting and
// kept side by side in one buffer, which stays from block to block: reading a line costs no
// allocation and no call per line. The lines are those std::getline gives: each up to a
// line end '\n' (not included), and a last one without a line end once the input ends.
class InputLines {
  public:
    enum class Read {
        blockFull,    // the block holds the lines asked for (or a few more)
        inputWaits,   // nothing more is waiting: the stream would have to wait for it
    };

    // Reads what the stream has waiting, without ever waiting for more, until the block
    // holds at least `wanted` whole lines or nothing more is waiting.
    Read readWaiting(std::streambuf& in, std::size_t wanted);
    // Waits until the stream has more (true), or has ended (false); at the end a line
    // begun without a line end becomes a whole line of this block.
    bool waitForInput(std::streambuf& in);

    // Whole lines.
    std::size_t size() const { return lineEnds.size(); }
    std::string_view line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : lineEnds[i - 1] + 1;
        return std::string_view(bytes.get() + begin, lineEnds[i] - begin);
    }

    // Makes `next` the block that follows this one: the line begun here and not yet ended
    // moves to it, and this block keeps its whole lines.
    void continueInto(InputLines& next);

  private:
    // Makes room for `more` bytes after the used ones.
    void reserveMore(std::size_t more);
    // The start of the line begun after the whole lines.
    std::size_t begunLine() const { return lineEnds.empty() ? 0 : lineEnds.back() + 1; }

    // The whole lines, each with its '\n', then the start of the next line: `used` bytes
    // of `capacity` (not set to anything before they are read into).
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::size_t capacity = 0;
    // Where each whole line's '\n' is in bytes.
    std::vector<std::size_t> lineEnds;
};

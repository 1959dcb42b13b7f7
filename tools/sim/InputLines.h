#pragma once

#include <cstddef>
#include <ios>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A block of input lines, read from a stream in large pieces of whatever it has waiting and
// kept side by side in one buffer, which stays from block to block: reading a line costs no
// allocation and no call per line. The lines are those std::getline gives: each up to a
// line end '\n' (not included), and a last one without a line end once the input ends.
//
// Whatever the input, a block holds at most about blockBytes (and one piece read) besides
// a line begun: a line begun that grows longer than the longest line allowed stops the
// reading at once (lineTooLong), so that an endless line is neither kept whole nor copied
// from block to block.
class InputLines {
  public:
    enum class Read {
        blockFull,    // the block holds the lines asked for (or a few more), or blockBytes
        inputWaits,   // nothing more is waiting: the stream would have to wait for it
        lineTooLong,  // the line begun is longer than the longest line allowed
        readFailed,   // the stream could not be read: readFailure() says why
    };

    // Bytes of whole lines after which a block is full whatever the number of its lines:
    // a block of lines near the longest allowed stays this small (about 1,000 lines of
    // 4096 bytes), while one of the usual lines of a few dozen bytes is full by its lines
    // long before.
    static constexpr std::size_t blockBytes = std::size_t{4} << 20;

    // longestLine: the bytes before its line end that a line may hold at most.
    explicit InputLines(std::size_t longestLine = std::size_t(-1)) : longestLine(longestLine) {}

    // Reads what the stream has waiting, without ever waiting for more, until the block
    // holds at least `wanted` whole lines (or blockBytes), nothing more is waiting, the
    // line begun is too long or the stream cannot be read.
    Read readWaiting(std::streambuf& in, std::size_t wanted);
    // Waits until the stream has more (true), or has ended or cannot be read (false, and
    // then readFailure() tells which); at the end a line begun without a line end becomes
    // a whole line of this block. From a stream that reports nothing waiting even then,
    // it takes the rest of the line itself.
    bool waitForInput(std::streambuf& in);
    // Why the stream could not be read (the system's reason), or empty when it could.
    const std::string& readFailure() const { return failure; }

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
    // Notes why the stream cannot be read.
    void noteFailure(const std::ios_base::failure& error);

    // Takes bytes one by one up to and with the next line end, the end of the stream, or
    // a line longer than longestLine.
    void takeRestOfLine(std::streambuf& in);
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
    std::size_t longestLine;
    std::string failure;
};

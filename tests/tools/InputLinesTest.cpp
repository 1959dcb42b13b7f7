// The sweep mode's reader of lines: the lines std::getline gives, whatever pieces the input
// comes in, blocks of at least the lines asked for, and a pause reported as soon as
// nothing more is waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "InputLines.h"

namespace {

// Input that arrives in pieces, as through a pipe: at most `piece` bytes are waiting at a
// time, and the next piece only once the last one has been taken (and asked for).
class PieceBuffer : public std::streambuf {
  public:
    PieceBuffer(std::string text, std::size_t piece) : text(std::move(text)), piece(piece) {}

    int waits = 0;

  protected:
    std::streamsize showmanyc() override { return 0; }
    int_type underflow() override {
        if (at == text.size()) {
            return traits_type::eof();
        }
        ++waits;
        const std::size_t n = std::min(piece, text.size() - at);
        current.assign(text, at, n);
        at += n;
        setg(current.data(), current.data(), current.data() + current.size());
        return traits_type::to_int_type(current[0]);
    }

  private:
    std::string text;
    std::size_t piece;
    std::size_t at = 0;
    std::string current;
};

std::vector<std::string> getlineLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every line of the stream, read in blocks of at least `wanted` lines; `blocks` counts
// the blocks that were handed on (full ones and those before a pause).
std::vector<std::string> readAll(std::streambuf& in, std::size_t wanted, int* blocks = nullptr) {
    std::vector<std::string> lines;
    InputLines block;
    InputLines next;
    const auto takeBlock = [&] {
        for (std::size_t i = 0; i < block.size(); ++i) {
            lines.emplace_back(block.line(i));
        }
        block.continueInto(next);
        std::swap(block, next);
        if (blocks != nullptr) {
            ++*blocks;
        }
    };
    while (true) {
        const InputLines::Read read = block.readWaiting(in, wanted);
        if (read == InputLines::Read::blockFull) {
            EXPECT_GE(block.size(), wanted);
            takeBlock();
            continue;
        }
        const bool more = block.waitForInput(in);
        takeBlock();
        if (!more) {
            return lines;
        }
    }
}

TEST(InputLines, GivesTheLinesOfGetlineInEveryPieceSize) {
    const std::string cases[] = {
        "",
        "\n",
        "one line without an end",
        "1 2 3 4 5 6 7\n",
        "1 2 3 4 5 6 7\n\n\nlast",
        "a\r\nb\r\n\r\n",
        std::string("nul \0 inside\n", 13) + "x",
        "\n\n\n\n",
    };
    for (const std::string& text : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5},
                                        std::size_t{64}, std::size_t{100000}}) {
            PieceBuffer in(text, piece);
            EXPECT_EQ(readAll(in, 3), getlineLines(text))
                << "text \"" << text << "\", pieces of " << piece;
        }
        std::istringstream whole(text);
        EXPECT_EQ(readAll(*whole.rdbuf(), 1), getlineLines(text)) << "text \"" << text << "\"";
    }
}

// Many lines of many lengths: a block ends at the lines asked for or soon after, and the
// line begun at its end goes whole to the next block.
TEST(InputLines, FullBlocksCarryTheLineBegunIntoTheNext) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += std::string(static_cast<std::size_t>(i % 37), 'a' + static_cast<char>(i % 26));
        text += '\n';
    }
    text += "unended";
    std::istringstream in(text);
    int blocks = 0;
    EXPECT_EQ(readAll(*in.rdbuf(), 700, &blocks), getlineLines(text));
    EXPECT_GE(blocks, 2);
    for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
        PieceBuffer pieces(text, piece);
        EXPECT_EQ(readAll(pieces, 700), getlineLines(text)) << "pieces of " << piece;
    }
}

// A pause in the input ends the read at once: the lines that have come are there to be
// answered before the reader waits for more.
TEST(InputLines, APauseEndsTheReadWithTheLinesSoFar) {
    PieceBuffer in("1 2 3\n4 5", 8);
    InputLines block;
    EXPECT_EQ(block.readWaiting(in, 100), InputLines::Read::inputWaits);
    EXPECT_EQ(block.size(), 0u);
    ASSERT_TRUE(block.waitForInput(in));
    EXPECT_EQ(block.readWaiting(in, 100), InputLines::Read::inputWaits);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block.line(0), "1 2 3");
    ASSERT_TRUE(block.waitForInput(in));
    EXPECT_EQ(block.readWaiting(in, 100), InputLines::Read::inputWaits);
    EXPECT_EQ(block.size(), 1u);
    EXPECT_FALSE(block.waitForInput(in));
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block.line(1), "4 5");
}

}  // namespace

// StandardInput::prepareForMenu on the process's real standard input, replaced for each
// test by a pseudo-terminal or a pipe: on a terminal a Ctrl-D is forgotten and what was
// typed before is discarded; a pipe keeps its bytes and its end.

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "console/StandardInput.h"

namespace {

// A read that the code under test leaves blocked ends the test binary instead of hanging
// it (SIGALRM's default action); a read here takes microseconds.
constexpr unsigned readGuardSeconds = 10;

// Puts descriptor `source` on standard input for the test's life, and the saved one back
// after; the C and C++ streams start and end with no marks and nothing buffered.
class StandardInputOn {
  public:
    explicit StandardInputOn(int source) : saved(dup(STDIN_FILENO)) {
        dup2(source, STDIN_FILENO);
        clearerr(stdin);
        std::cin.clear();
        alarm(readGuardSeconds);
    }
    ~StandardInputOn() {
        alarm(0);
        dup2(saved, STDIN_FILENO);
        close(saved);
        clearerr(stdin);
        std::cin.clear();
    }
    StandardInputOn(const StandardInputOn&) = delete;
    StandardInputOn& operator=(const StandardInputOn&) = delete;

  private:
    int saved;
};

struct Terminal {
    int master = -1;
    int slave = -1;
    Terminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Terminal() {
        close(master);
        close(slave);
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
};

std::string nextWord() {
    std::string word;
    std::cin >> word;
    return word;
}

TEST(StandardInputTerminal, ReadsAgainAfterACtrlD) {
    const Terminal terminal;
    const StandardInputOn on(terminal.slave);
    terminal.type("\x04");
    std::string word;
    EXPECT_FALSE(std::cin >> word);
    EXPECT_TRUE(std::feof(stdin));
    StandardInput::prepareForMenu(std::cin);
    terminal.type("help\n");
    EXPECT_EQ(nextWord(), "help");
}

// Lines typed whole, a line begun, and words left in the stream's buffer after the last
// word read: none is read after the menu opens; what is typed after it is.
TEST(StandardInputTerminal, DiscardsWhatWasTypedBefore) {
    const struct {
        const char* name;
        const char* typedBefore;
        int wordsReadBefore;
    } cases[] = {
        {"wholeLines", "ball\ncamera\n", 0},
        {"aLineBegun", "ball\ntri", 0},
        {"wordsAfterTheLastRead", "help exit ball 1 2\n", 2},
        {"wordsAfterAndLinesWaiting", "exit ball\ncamera\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Terminal terminal;
        const StandardInputOn on(terminal.slave);
        terminal.type(c.typedBefore);
        for (int i = 0; i < c.wordsReadBefore; ++i) {
            nextWord();
        }
        StandardInput::prepareForMenu(std::cin);
        terminal.type("exit\n");
        EXPECT_EQ(nextWord(), "exit");
    }
}

// A pipe is left as it is: the bytes written before the menu opened are read, and its end
// stays an end.
TEST(StandardInputPipe, KeepsItsBytesAndItsEnd) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const StandardInputOn on(ends[0]);
    const std::string written = "ball 1 2\n";
    ASSERT_EQ(write(ends[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
    close(ends[1]);
    close(ends[0]);
    StandardInput::prepareForMenu(std::cin);
    EXPECT_EQ(nextWord(), "ball");
    StandardInput::prepareForMenu(std::cin);
    EXPECT_EQ(nextWord(), "1");
    EXPECT_EQ(nextWord(), "2");
    EXPECT_TRUE(nextWord().empty());
    StandardInput::prepareForMenu(std::cin);
    std::cin.clear();
    EXPECT_TRUE(nextWord().empty());
    EXPECT_TRUE(std::cin.fail());
}

}  // namespace

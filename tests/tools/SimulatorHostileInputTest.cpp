// The simulator run in-process on input and output that a user did not mean: lines with no
// end or far too long, standard input that cannot be read, standard output that cannot be
// written. Each ends with exit status 1 and one line on standard error that names what is
// at fault, after the rows of the lines before it, and without reading (or keeping) the
// rest of an endless input.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ios>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "Simulator.h"

namespace {

// A square of two triangles from (-25, 0, -25) to (25, 0, 25), normals up.
constexpr const char* flatSquare =
    "-25 0 -25 25 0 -25 -25 0 25\n"
    "25 0 25 -25 0 25 25 0 -25\n";
// A line onto the square: a contact at t = 0.45 with the normal up.
constexpr const char* dropLine = "1 1 1 1 -1 1 0.1\n";
// The longest line the sweep mode reads, in bytes before its line end (as its
// documentation gives it).
constexpr std::size_t longestLine = 4096;
// An endless input is refused after at most this many bytes of it are taken: a few pieces
// of a read, nowhere near the whole.
constexpr std::size_t mostBytesTaken = std::size_t{1} << 20;

std::string meshPath() {
    static const std::string path = [] {
        const std::string p =
            ::testing::TempDir() + "/sim-hostile-" + std::to_string(getpid()) + "-square.txt";
        std::ofstream(p) << flatSquare;
        return p;
    }();
    return path;
}

// An `error` of HostileInput that is no errno: the memory runs out while reading.
constexpr int outOfMemory = -1;

// Input that is `head`, then (when `endless`) `tail` repeated without end, then (when
// `error` is not 0) a read error of the system, thrown as a file buffer throws it (or
// std::bad_alloc, for outOfMemory). It
// says it has bytes waiting, as a pipe with data in it does, and counts the bytes taken.
class HostileInput : public std::streambuf {
  public:
    HostileInput(std::string head, std::string tail, bool endless, int error)
        : head(std::move(head)), tail(std::move(tail)), endless(endless), error(error) {}

    std::size_t taken = 0;

  protected:
    // As a pipe tells (FIONREAD): the bytes that can be read now, up to a read error.
    std::streamsize showmanyc() override {
        if (atEnd()) {
            return error != 0 ? 1 : -1;
        }
        return static_cast<std::streamsize>(endless ? piece : std::min(piece, head.size() - at));
    }
    int_type underflow() override {
        if (gptr() != nullptr && gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (atEnd()) {
            if (error == outOfMemory) {
                throw std::bad_alloc();
            }
            if (error != 0) {
                throw std::ios_base::failure("read error",
                                             std::error_code(error, std::generic_category()));
            }
            return traits_type::eof();
        }
        current.clear();
        while (current.size() < piece && !atEnd()) {
            if (at < head.size()) {
                const std::size_t n = std::min(piece - current.size(), head.size() - at);
                current.append(head, at, n);
                at += n;
            } else {
                const std::size_t from = (at - head.size()) % tail.size();
                const std::size_t n = std::min(piece - current.size(), tail.size() - from);
                current.append(tail, from, n);
                at += n;
            }
        }
        taken += current.size();
        setg(current.data(), current.data(), current.data() + current.size());
        return traits_type::to_int_type(current[0]);
    }

  private:
    bool atEnd() const { return at >= head.size() && (!endless || tail.empty()); }

    static constexpr std::size_t piece = 65536;
    std::string head;
    std::string tail;
    bool endless;
    int error;
    std::size_t at = 0;
    std::string current;
};

// Output on a disk that fills up (or a descriptor that is closed): the first `room` bytes
// are taken, and every write after them fails with the given errno.
class FailingOutput : public std::streambuf {
  public:
    FailingOutput(int error, std::size_t room) : error(error), room(room) {}

  protected:
    int_type overflow(int_type c) override {
        if (room > 0 && c != traits_type::eof()) {
            --room;
            return c;
        }
        errno = error;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        if (static_cast<std::size_t>(n) <= room) {
            room -= static_cast<std::size_t>(n);
            return n;
        }
        errno = error;
        return 0;
    }

  private:
    int error;
    std::size_t room;
};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runSim(std::vector<std::string> words, std::streambuf& input,
               std::streambuf* output = nullptr) {
    words.insert(words.begin(), "trundleball-sim");
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    std::istream in(&input);
    std::ostringstream rows;
    std::ostream failing(output);
    std::ostream& out = output != nullptr ? failing : rows;
    std::ostringstream err;
    const int status = runSimulator(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, rows.str(), err.str()};
}

std::string repeated(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

// A line of `bytes` bytes before its line end: the drop line padded with blanks.
std::string paddedDrop(std::size_t bytes) {
    std::string line = dropLine;
    line.pop_back();
    line.insert(0, bytes - line.size(), ' ');
    return line + "\n";
}

// The row of dropLine, as a well-formed input gets it.
std::string dropRow() {
    static const std::string row = [] {
        HostileInput input(dropLine, "", false, 0);
        const Outcome r = runSim({"sweep", "--mesh", meshPath()}, input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("t,nx,ny,nz\n0.45,", 0), 0u) << r.out;
        return r.out.substr(std::string("t,nx,ny,nz\n").size());
    }();
    return row;
}

struct HostileCase {
    const char* what;
    std::string head;
    std::string tail;
    bool endless;
    int error;
    // The rows written (after the header) and the words of the one line of standard error.
    int rows;
    std::string message;
};

TEST(SimulatorHostileInput, EachEndsWithOneLineAndStatusOne) {
    const std::string tooLong = "standard input, line 3: longer than 4096 bytes";
    const std::vector<HostileCase> cases = {
        {"an endless line with no line end", "", "1", true, 0, 0,
         "standard input, line 1: longer than 4096 bytes"},
        {"an endless line of blanks after two lines", repeated(dropLine, 2), " ", true, 0, 2,
         tooLong},
        {"an endless line of digits and blanks after two lines", repeated(dropLine, 2), "1 ", true,
         0, 2, tooLong},
        {"a line one byte too long, with its line end",
         repeated(dropLine, 2) + paddedDrop(longestLine + 1) + dropLine, "", false, 0, 2, tooLong},
        {"a line one byte too long at the end, without one",
         repeated(dropLine, 2) + paddedDrop(longestLine + 1).substr(0, longestLine + 1), "", false,
         0, 2, tooLong},
        {"endless lines that are each too long", "", paddedDrop(longestLine * 3), true, 0, 0,
         "standard input, line 1: longer than 4096 bytes"},
        {"a read error at once (a directory)", "", "", false, EISDIR, 0,
         std::string("standard input, line 1: cannot read: ") + std::strerror(EISDIR)},
        {"a read error after two lines", repeated(dropLine, 2), "", false, EIO, 2,
         std::string("standard input, line 3: cannot read: ") + std::strerror(EIO)},
        // (The lines read before it are not answered: the memory to do so ran out.)
        {"the memory running out while reading, after two lines", repeated(dropLine, 2), "", false,
         outOfMemory, 0, "standard input: not enough memory to answer the sweep lines"},
        {"a read error inside the third line", repeated(dropLine, 2) + "1 1 1", "", false, EIO, 2,
         std::string("standard input, line 3: cannot read: ") + std::strerror(EIO)},
    };
    for (const HostileCase& c : cases) {
        for (const char* threads : {"1", "3"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
            HostileInput input(c.head, c.tail, c.endless, c.error);
            const Outcome r = runSim({"sweep", "--mesh", meshPath(), "--threads", threads}, input);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "t,nx,ny,nz\n" + repeated(dropRow(), c.rows));
            EXPECT_EQ(r.err.rfind("trundleball-sim: " + c.message, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_LT(input.taken, mostBytesTaken);
        }
    }
}

// The bound is on the line, not on the input: the longest line is read, and so are lines
// of many blocks' worth of bytes, at the longest length each.
TEST(SimulatorHostileInput, LinesOfTheLongestLengthAreRead) {
    constexpr int count = 3000;
    HostileInput input(repeated(paddedDrop(longestLine), count), "", false, 0);
    const Outcome r = runSim({"sweep", "--mesh", meshPath()}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "t,nx,ny,nz\n" + repeated(dropRow(), count));
    EXPECT_EQ(r.err, "");
}

// Output that cannot be written ends either mode at once with the system's reason, however
// much input would follow: from the first row, or after many rows were written.
TEST(SimulatorHostileInput, OutputThatCannotBeWrittenIsSaidInOneLine) {
    // An endless input stops being read within a few blocks of lines once a write fails.
    constexpr std::size_t mostBytesTakenAfterAFailedWrite = std::size_t{16} << 20;
    for (const int error : {ENOSPC, EBADF}) {
        for (const std::size_t room : {std::size_t{0}, std::size_t{100000}}) {
            SCOPED_TRACE(std::string(std::strerror(error)) + " after " + std::to_string(room) +
                         " bytes");
            const std::string message = std::string(
                                            "trundleball-sim: cannot write its output "
                                            "(standard output): ") +
                                        std::strerror(error) + "\n";
            {
                HostileInput none("", "", false, 0);
                FailingOutput output(error, room);
                const Outcome r =
                    runSim({"run", "--steps", "100000", "--mesh", meshPath()}, none, &output);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, message);
            }
            for (const char* threads : {"1", "3"}) {
                HostileInput endless("", dropLine, true, 0);
                FailingOutput output(error, room);
                const Outcome r =
                    runSim({"sweep", "--mesh", meshPath(), "--threads", threads}, endless, &output);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, message);
                EXPECT_LT(endless.taken, mostBytesTakenAfterAFailedWrite);
            }
        }
    }
}

}  // namespace

/*
 * Forks a child that converts under a memory limit and sends its result through a pipe, while the
 * parent reads it against a deadline. The stream is one Outcome byte, then either a TerrainHeader
 * and the faces or a length and a message, so the writes of runChild and sendRefusal must match
 * the reads of convertContained in order and size. The parent then waits for the child. Where no
 * full answer came, it works out the reason from the deadline, the child's peak memory and how it
 * ended.
 */
#include "ContainedConversion.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "ConvertError.h"
#include "math/QuotedWord.h"

// The address sanitizer reserves terabytes of address space for its shadow memory, so a
// limit on the address space would stop a sanitized build at once: there, memory is not
// limited (the time limit still holds).
#if defined(__SANITIZE_ADDRESS__)
#define TRUNDLEBALL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRUNDLEBALL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A reader that ends without an answer after it held this share of the memory limit ran
// out of memory, whatever signal ended it.
constexpr double nearlyAllMemory = 0.9;

// What the child sends back first: a terrain, a refusal, or that memory ran out.
enum class Outcome : char { terrain = 'T', refused = 'E', outOfMemory = 'M' };

// Sent as raw bytes: both ends are the same program after a fork, so the layout agrees.
struct TerrainHeader {
    std::uint64_t faces;
    double move[3];
};

// A pipe may take only part of the data at a time, so this goes on from where the last write
// stopped, and repeats a write that a signal interrupted.
void writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::_exit(3);  // the parent has gone; nothing to tell
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The text is cut at 65536 bytes, which also bounds what the parent allocates for it.
void sendRefusal(int fd, Outcome outcome, const std::string& message) {
    writeAll(fd, &outcome, 1);
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(message.size(), 1 << 16));
    writeAll(fd, &length, sizeof length);
    writeAll(fd, message.data(), length);
}

// Does not return, so the child never runs on into the parent's half of convertContained.
[[noreturn]] void runChild(int fd, const ConversionRequest& request, const ConversionLimits& limits) {
#ifndef TRUNDLEBALL_ADDRESS_SANITIZER
    // Soft and hard limit are set alike, so that a library in the child cannot simply raise the
    // soft one again.
    const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)limits;
#endif
    // The terrain is complete before its first byte is sent, and the writes do not throw, so a
    // refusal cannot land in the middle of a terrain. ConvertError and bad_alloc are caught before
    // std::exception, their base, which would otherwise take them.
    try {
        ConversionRequest limited = request;
        // The height map import gets the same limit, so it can refuse a raster by its size, naming
        // the setting, before it allocates the triangles.
        limited.heightMap.memoryBytes = limits.memoryBytes;
        limited.heightMap.memorySetBy = limits.memorySetBy;
        const ConvertedTerrain converted = convertTerrain(limited, std::cerr);
        const Outcome outcome = Outcome::terrain;
        const TerrainHeader header{converted.faces.size(),
                                   {converted.move.x, converted.move.y, converted.move.z}};
        writeAll(fd, &outcome, 1);
        writeAll(fd, &header, sizeof header);
        writeAll(fd, converted.faces.data(), converted.faces.size() * sizeof(Face));
    } catch (const ConvertError& error) {
        sendRefusal(fd, Outcome::refused, error.what());
    } catch (const std::bad_alloc&) {
        sendRefusal(fd, Outcome::outOfMemory, "");
    } catch (const std::exception& error) {
        sendRefusal(fd, Outcome::refused,
                    quotedPath(request.input) + ": cannot be converted: " + error.what());
    }
    // _exit runs no destructors or exit handlers, which belong to the parent's state copied by the
    // fork, so the last lines are flushed by hand.
    std::cerr.flush();
    ::_exit(0);
}

// The stream's default format drops trailing zeros: 8589934592 bytes give "8 GiB", half as much
// again "12 GiB".
std::string gibibytes(std::size_t bytes) {
    std::ostringstream text;
    text << static_cast<double>(bytes) / static_cast<double>(std::size_t{1} << 30) << " GiB";
    return text.str();
}

// Reads exactly size bytes before the deadline; false at the end of the pipe.
class ChildPipe {
  public:
    ChildPipe(int fd, Clock::time_point deadline) : fd(fd), deadline(deadline) {}
    bool read(void* data, std::size_t size) {
        char* bytes = static_cast<char*>(data);
        while (size > 0) {
            // Worked out anew on each turn, so the deadline covers all reads together, however
            // small the pieces that arrive.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                return false;
            }
            pollfd waiting{fd, POLLIN, 0};
            // Waits at most a second at a time, which keeps the value within poll's int; a wait
            // that ends empty goes round to the deadline test.
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            if (ready <= 0) {
                continue;
            }
            const ssize_t got = ::read(fd, bytes, size);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero bytes mean the end of the pipe, which comes only once every write end is
            // closed: hence the parent closes its own after the fork.
            if (got <= 0) {
                return false;
            }
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }
    // Tells a passed deadline from a pipe that ended, as read returns false for both.
    bool timedOut = false;

  private:
    int fd;
    Clock::time_point deadline;
};

// The limits held to the process's own limit of address space where that is lower than
// the option's (a shell's `ulimit -v`): the child could not raise it, and a message that
// named the option would send the user to the wrong knob.
ConversionLimits withinProcessLimit(ConversionLimits limits) {
    // With the option at 8 GiB and `ulimit -v 4194304` (in KiB), the limit becomes 4 GiB and the
    // message names the shell.
    rlimit current{};
    if (::getrlimit(RLIMIT_AS, &current) == 0 && current.rlim_cur != RLIM_INFINITY &&
        current.rlim_cur < limits.memoryBytes) {
        limits.memoryBytes = static_cast<std::size_t>(current.rlim_cur);
        limits.memorySetBy = "the shell's ulimit -v sets it";
    }
    return limits;
}

}  // namespace

ConvertedTerrain convertContained(const ConversionRequest& request,
                                  const ConversionLimits& requested) {
    const ConversionLimits limits = withinProcessLimit(requested);
    int ends[2];
    if (::pipe(ends) != 0) {
        throw ConvertError(quotedPath(request.input) + ": cannot start its conversion: " +
                           std::strerror(errno));
    }
    // Text still buffered at the fork would be copied into the child and written twice.
    std::cerr.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        // Kept at once, because the closes may overwrite errno.
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw ConvertError(quotedPath(request.input) + ": cannot start its conversion: " +
                           std::strerror(error));
    }
    if (child == 0) {
        ::close(ends[0]);
        runChild(ends[1], request, limits);
    }
    ::close(ends[1]);

    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    ChildPipe pipe(ends[0], deadline);
    ConvertedTerrain converted;
    std::string failure;
    Outcome outcome{};
    bool complete = false;
    if (pipe.read(&outcome, 1)) {
        if (outcome == Outcome::terrain) {
            TerrainHeader header{};
            if (pipe.read(&header, sizeof header)) {
                // The parent is not under the child's limit, so the count is checked before the
                // resize. Dividing the limit avoids the overflow that multiplying the count could
                // bring. Were a Face 36 bytes, 8 GiB would allow 238609294 of them.
                if (header.faces > limits.memoryBytes / sizeof(Face)) {
                    failure = "needed more than " + gibibytes(limits.memoryBytes) +
                              " of memory (" + std::string(limits.memorySetBy) + ")";
                } else {
                    converted.faces.resize(static_cast<std::size_t>(header.faces));
                    converted.move = TerrainMove{header.move[0], header.move[1], header.move[2]};
                    complete = pipe.read(converted.faces.data(), converted.faces.size() * sizeof(Face));
                }
            }
        } else if (outcome == Outcome::outOfMemory) {
            failure = "needed more than " + gibibytes(limits.memoryBytes) +
                      " of memory (" + std::string(limits.memorySetBy) + ")";
        } else {
            std::uint32_t length = 0;
            std::string message;
            if (pipe.read(&length, sizeof length)) {
                message.resize(length);
                if (pipe.read(message.data(), length)) {
                    ::close(ends[0]);
                    ::waitpid(child, nullptr, 0);
                    // The child's message names the file already, so it goes out without the
                    // prefix added at the end.
                    throw ConvertError(message);
                }
            }
        }
    }
    ::close(ends[0]);
    // A child past its deadline may never end, and the wait below would hang on it. One still
    // writing faces that were refused ends by itself, since its write fails once the read end is
    // closed.
    if (!complete && failure.empty() && pipe.timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The arrival of every byte decides; how the child ended afterwards is not looked at.
    if (complete) {
        return converted;
    }
    if (failure.empty()) {
        std::ostringstream text;
        // The order matters: a child that timed out was killed with SIGKILL, which the branch for
        // signals would call a crash. Memory comes before it too, as a failed allocation often
        // ends in SIGSEGV. The peak is in KiB, hence the 1024; with a limit of 8 GiB the test
        // holds from 7.2 GiB.
        if (pipe.timedOut) {
            text << "took longer than " << limits.seconds << " s to read (--time-limit sets it)";
        } else if (static_cast<double>(usage.ru_maxrss) * 1024.0 >=
                   nearlyAllMemory * static_cast<double>(limits.memoryBytes)) {
            // The readers do not all throw when an allocation fails; some crash on it.
            text << "needed more than " << gibibytes(limits.memoryBytes)
                 << " of memory (" + std::string(limits.memorySetBy) + ")";
        } else if (WIFSIGNALED(status)) {
            // Gives the name without its prefix ("SEGV" for SIGSEGV), or null for a number it does
            // not know.
            const char* name = sigabbrev_np(WTERMSIG(status));
            text << "the reader crashed on it ("
                 << (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(WTERMSIG(status)))
                 << "): the file is damaged, or not what its extension says";
        } else {
            // A library that ends the process itself, as with exit(1), leads here.
            text << "the reader stopped without an answer (exit status "
                 << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        }
        failure = text.str();
    }
    throw ConvertError(quotedPath(request.input) + ": " + failure);
}

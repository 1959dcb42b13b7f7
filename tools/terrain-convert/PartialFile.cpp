#include "PartialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ConvertError.h"
#include "math/QuotedWord.h"

namespace {

// The temporary file being written, for the signal handler: a fixed buffer, since the
// handler may only call what is safe in a signal (unlink, raise).
char pendingPath[4096] = {};
volatile std::sig_atomic_t pending = 0;

extern "C" void removePendingAndDie(int signal) {
    if (pending != 0) {
        ::unlink(pendingPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchSignals() {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, removePendingAndDie);
    }
}

}  // namespace

PartialFile::PartialFile(const std::string& path) : path(path) {
    // An existing output is replaced where it is: through a link, at the file it names; a
    // device, a FIFO or a folder of that name is not replaced at all.
    std::filesystem::path target(path);
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        target = std::filesystem::canonical(target, error);
        if (error || !std::filesystem::is_regular_file(target, error)) {
            throw ConvertError(quotedPath(path) + ": cannot write: it is there and is not a "
                                                  "regular file");
        }
        this->path = target.string();
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string name = (folder / ("." + target.filename().string() + ".partial-XXXXXX")).string();
    if (name.size() >= sizeof pendingPath) {
        fail(ENAMETOOLONG);
    }
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    watchSignals();
    descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0) {
        fail(errno);
    }
    temporary.assign(buffer.data());
    std::memcpy(pendingPath, buffer.data(), buffer.size());
    pending = 1;
    // The file as an ordinary new file would be made, not mkstemp's owner-only mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

PartialFile::~PartialFile() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!temporary.empty()) {
        pending = 0;
        ::unlink(temporary.c_str());
    }
}

void PartialFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PartialFile::commit() {
    if (::fsync(descriptor) != 0 && errno != EINVAL) {
        fail(errno);
    }
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0) {
        fail(errno);
    }
    if (::rename(temporary.c_str(), this->path.c_str()) != 0) {
        fail(errno);
    }
    pending = 0;
    temporary.clear();
}

void PartialFile::fail(int error) const {
    throw ConvertError(quotedPath(path) + ": cannot write: " + std::strerror(error != 0 ? error : EIO));
}

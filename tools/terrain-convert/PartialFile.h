#pragma once

#include <string>
#include <string_view>

// A file written under a temporary name beside its final one and renamed into place only
// once it is whole, so that a failed write (a full disk), an interrupt or a crash never
// leaves half a terrain under the final name, and an output that names the input replaces
// it only with a complete file. A temporary file left by a failure is removed: by the
// destructor, or by the handler of SIGINT, SIGTERM and SIGHUP, which then ends the process
// as the signal would have.
class PartialFile {
  public:
    // Creates the temporary file; throws ConvertError naming path when it cannot.
    explicit PartialFile(const std::string& path);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Appends the bytes; throws ConvertError naming the final path when they cannot be
    // written.
    void write(std::string_view bytes);
    // Flushes the file to the disk and renames it to the final name; throws ConvertError.
    void commit();

  private:
    [[noreturn]] void fail(int error) const;

    std::string path;
    std::string temporary;
    int descriptor = -1;
};

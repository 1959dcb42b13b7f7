#pragma once

#include <assimp/DefaultIOSystem.h>

#include <filesystem>
#include <string>

// The files that assimp may open while it reads a mesh: the input and, for formats that
// name others (glTF buffers, OBJ materials, X3D inlines, LWS layers), regular files in the
// input's own folder or below it, for reading. A mesh downloaded from anywhere names what
// it likes ("/etc/passwd", "../../secret", a FIFO, a device); opening it would copy that
// file into the terrain, or block for ever. What is refused is remembered, so that the
// import can say what the mesh asked for and why it was not read.
class ConfinedIOSystem : public Assimp::DefaultIOSystem {
  public:
    explicit ConfinedIOSystem(const std::string& input);

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    // The first file refused and why ("outside the input's folder", "not a regular
    // file"), or empty when none was.
    const std::string& refusedFile() const { return refused; }
    const std::string& refusalReason() const { return reason; }

  private:
    // Why the file may not be opened, or nullptr when it may.
    const char* whyRefused(const char* file) const;
    // Keeps the first file refused that is there: a missing one (a material file that an
    // exporter named but did not write) changes nothing.
    void remember(const char* file, const char* why) const;

    std::filesystem::path folder;
    mutable std::string refused;
    mutable std::string reason;
};

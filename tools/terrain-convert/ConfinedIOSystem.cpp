/*
 * Puts a check in front of assimp's default file access. Exists and Open ask whyRefused, which
 * resolves the path and compares it with the input's folder, and they hand on to DefaultIOSystem
 * only what it lets through. A refusal goes to remember, and assimp sees just a file that is
 * missing or does not open.
 */
#include "ConfinedIOSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// The path made absolute and with every link, "." and ".." resolved, as far as it exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return {};
    }
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : canonical;
}

// Compares whole path components: /data/hills2/a.bin is not inside /data/hills, though its text
// begins the same. The folder itself does not count as inside.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto [inFolder, inFile] =
        std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return inFolder == folder.end() && inFile != file.end();
}

}  // namespace

ConfinedIOSystem::ConfinedIOSystem(const std::string& input)
    : folder(resolved(std::filesystem::path(input)).parent_path()) {}

const char* ConfinedIOSystem::whyRefused(const char* file) const {
    const std::filesystem::path path = resolved(file);
    // A path that could not be resolved is empty, and is refused too.
    if (path.empty() || folder.empty() || !isInside(path, folder)) {
        return "it lies outside the input's folder";
    }
    std::error_code error;
    // A missing file is not refused here: the default system finds it missing.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        return "it is not a regular file";
    }
    return nullptr;
}

bool ConfinedIOSystem::Exists(const char* file) const {
    // Asked first: assimp's own test opens the file, which blocks on a FIFO.
    const char* why = whyRefused(file);
    if (why != nullptr) {
        remember(file, why);
        return false;
    }
    return DefaultIOSystem::Exists(file);
}

void ConfinedIOSystem::remember(const char* file, const char* why) const {
    std::error_code error;
    if (refused.empty() && std::filesystem::exists(file, error)) {
        refused = file;
        reason = why;
    }
}

Assimp::IOStream* ConfinedIOSystem::Open(const char* file, const char* mode) {
    // A w, a or + anywhere in the mode asks for writing, so "r+" is refused as well.
    const char* why = std::strpbrk(mode, "wa+") != nullptr ? "it would be written" : whyRefused(file);
    if (why != nullptr) {
        remember(file, why);
        return nullptr;
    }
    return DefaultIOSystem::Open(file, mode);
}

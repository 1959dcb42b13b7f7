// The converter's output appears whole or not at all: a write that is not committed leaves
// neither the file nor its temporary beside it, and an earlier file of that name (the
// input itself, when OUT names IN) stays as it was until the new one is complete.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ConvertError.h"
#include "PartialFile.h"

namespace {

std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("partial-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(PartialFile, AppearsOnlyWhenCommitted) {
    const std::filesystem::path folder = freshFolder("commit");
    const std::filesystem::path out = folder / "terrain.txt";
    {
        PartialFile file(out.string());
        file.write("0 0 0 1 0 0 0 0 1\n");
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(entries(folder), 1u);  // the temporary, beside it
        file.commit();
    }
    EXPECT_EQ(contents(out), "0 0 0 1 0 0 0 0 1\n");
    EXPECT_EQ(entries(folder), 1u);
    std::filesystem::remove_all(folder);
}

TEST(PartialFile, AnUncommittedWriteLeavesTheOldFileAndNoTemporary) {
    const std::filesystem::path folder = freshFolder("abandon");
    const std::filesystem::path out = folder / "terrain.txt";
    std::ofstream(out) << "the input, read before the output is written\n";
    {
        PartialFile file(out.string());
        file.write("half a terrain");
        // Left without commit, as a failure half way leaves it.
    }
    EXPECT_EQ(contents(out), "the input, read before the output is written\n");
    EXPECT_EQ(entries(folder), 1u);
    std::filesystem::remove_all(folder);
}

TEST(PartialFile, AFolderThatIsNotThereIsNamed) {
    const std::filesystem::path folder = freshFolder("missing");
    const std::string out = (folder / "no-such-folder" / "terrain.txt").string();
    try {
        PartialFile file(out);
        ADD_FAILURE() << "a file was made in a folder that does not exist";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entries(folder), 0u);
    std::filesystem::remove_all(folder);
}

}  // namespace

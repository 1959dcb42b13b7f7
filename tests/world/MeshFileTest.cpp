// Reading the mesh file: the records as stream extraction would read them, and a
// message naming the file, the record and the line for every file the program cannot use.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "support/CaseName.h"
#include "world/MeshFile.h"

namespace {

// Record n (from 1) of a simple mesh: nine distinct numbers.
std::string record(int n) {
    std::ostringstream text;
    for (int k = 0; k < 9; ++k) {
        text << (k == 0 ? "" : " ") << n << '.' << k;
    }
    return text.str();
}

// count records, one per line, with the given line end.
std::string records(int count, const std::string& lineEnd = "\n") {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        text += record(n) + lineEnd;
    }
    return text;
}

std::vector<MeshRecord> read(const std::string& text,
                             RecordCount count = RecordCount::terrainFile) {
    std::istringstream in(text);
    return readMeshRecords(in, "testfile.txt", count);
}

void expectSameRecords(const std::vector<MeshRecord>& a, const std::vector<MeshRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
        EXPECT_EQ(a[n].p, b[n].p) << "record " << n + 1;
        EXPECT_EQ(a[n].q, b[n].q) << "record " << n + 1;
        EXPECT_EQ(a[n].r, b[n].r) << "record " << n + 1;
    }
}

TEST(MeshFile, ReadsThePointsOfEachRecordInFileOrder) {
    const std::vector<MeshRecord> result =
        read("0 0 0 1 0 0 0 0 1\n-2.5 +3 .5 5. 1e2 -0 7E-1 8 9\n", RecordCount::atLeastOne);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].p, Vector3(0, 0, 0));
    EXPECT_EQ(result[0].q, Vector3(1, 0, 0));
    EXPECT_EQ(result[0].r, Vector3(0, 0, 1));
    EXPECT_EQ(result[1].p, Vector3(-2.5f, 3.0f, 0.5f));
    EXPECT_EQ(result[1].q, Vector3(5.0f, 100.0f, 0.0f));
    EXPECT_TRUE(std::signbit(result[1].q.z)) << "-0 keeps its sign";
    EXPECT_EQ(result[1].r, Vector3(0.7f, 8.0f, 9.0f));
}

TEST(MeshFile, ReadsExactly4900RecordsAndIgnoresWhatFollows) {
    EXPECT_EQ(read(records(4900)).size(), 4900u);
    expectSameRecords(read(records(4900) + record(4901) + "\n"), read(records(4900)));
    expectSameRecords(read(records(4900) + "not a number, never read\n"), read(records(4900)));
}

TEST(MeshFile, LineStructureCarriesNoMeaning) {
    const std::vector<MeshRecord> reference = read(records(4900));
    expectSameRecords(read(records(4900, "\r\n")), reference);
    std::string onePerLine;
    std::string allOnOneLine;
    for (int n = 1; n <= 4900; ++n) {
        std::istringstream words(record(n));
        std::string word;
        while (words >> word) {
            onePerLine += word + "\n";
            allOnOneLine += word + (n % 2 == 0 ? "\t" : "  ");
        }
    }
    expectSameRecords(read(onePerLine), reference);
    expectSameRecords(read("\n\n  \t" + allOnOneLine + "\r\n\f\v"), reference);
}

TEST(MeshFile, ATinyNumberReadsAsStreamExtractionRoundsIt) {
    const std::vector<MeshRecord> result =
        read("1e-50 1e-40 -1e-46 0 0 0 0 0 0", RecordCount::atLeastOne);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].p.x, 0.0f);
    EXPECT_EQ(result[0].p.y, std::strtof("1e-40", nullptr));
    EXPECT_EQ(result[0].p.z, 0.0f);
}

struct BadMesh {
    const char* name;
    std::string text;
    std::size_t record;
    std::size_t line;
    const char* reason;  // a part of the reason
};

std::ostream& operator<<(std::ostream& out, const BadMesh& c) {
    return out << c.name;
}

class BadMeshFile : public testing::TestWithParam<BadMesh> {};

TEST_P(BadMeshFile, IsRefusedWithFileRecordAndLine) {
    const BadMesh& bad = GetParam();
    try {
        read(bad.text);
        FAIL() << bad.name << ": no error";
    } catch (const MeshFileError& error) {
        EXPECT_EQ(error.fileName(), "testfile.txt");
        EXPECT_EQ(error.record(), bad.record) << error.what();
        EXPECT_EQ(error.line(), bad.line) << error.what();
        EXPECT_NE(error.reason().find(bad.reason), std::string::npos) << error.what();
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
        EXPECT_NE(message.find("testfile.txt"), std::string::npos);
        EXPECT_NE(message.find("record " + std::to_string(bad.record)), std::string::npos);
        EXPECT_NE(message.find("line " + std::to_string(bad.line)), std::string::npos);
    }
}

std::string withWordAt(int recordNumber, int position, const std::string& word) {
    std::string text;
    for (int n = 1; n <= 4900; ++n) {
        if (n != recordNumber) {
            text += record(n) + "\n";
            continue;
        }
        std::istringstream words(record(n));
        std::string w;
        for (int k = 0; words >> w; ++k) {
            text += (k == position ? word : w) + " ";
        }
        text += "\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMeshFile,
    testing::Values(
        BadMesh{"empty", "", 1, 1, "no numbers"},
        BadMesh{"blank lines only", "\n \n\t\n", 1, 1, "no numbers"},
        BadMesh{"ends at a record boundary", records(4899), 4900, 4899,
                "ends after 4899 complete records"},
        BadMesh{"ends after one record", records(1), 2, 1, "4900 records"},
        BadMesh{"ends inside a record", records(4899) + "1 2 3 4", 4900, 4900,
                "inside this record, after 4 of its nine numbers"},
        BadMesh{"nan", withWordAt(3, 4, "nan"), 3, 3, "\"nan\" is not a decimal number"},
        BadMesh{"inf", withWordAt(4000, 0, "inf"), 4000, 4000, "\"inf\" is not"},
        BadMesh{"minus infinity", withWordAt(12, 8, "-infinity"), 12, 12, "not a decimal"},
        BadMesh{"overflow", withWordAt(17, 2, "1e39"), 17, 17, "\"1e39\" is too large"},
        BadMesh{"negative overflow", withWordAt(18, 2, "-3.5e38"), 18, 18, "too large"},
        BadMesh{"word", withWordAt(4900, 8, "abc"), 4900, 4900, "\"abc\" is not"},
        BadMesh{"number glued to letters", withWordAt(5, 1, "1.5x"), 5, 5, "\"1.5x\""},
        BadMesh{"two numbers glued", withWordAt(6, 1, "1-2"), 6, 6, "\"1-2\""},
        BadMesh{"hexadecimal", withWordAt(7, 1, "0x10"), 7, 7, "\"0x10\""},
        BadMesh{"exponent without digits", withWordAt(8, 1, "1e"), 8, 8, "\"1e\""},
        BadMesh{"comma as decimal point", withWordAt(9, 1, "1,5"), 9, 9, "\"1,5\""},
        BadMesh{"one number per line", "1\n2\n3\n4\n5\n6\n7\n8\n9\n1\n2\nx\n", 2, 12, "\"x\""},
        // The bytes that the terminal would not show, or would act on, are written out.
        BadMesh{"a NUL inside a word", withWordAt(20, 3, std::string("1\0x5", 4)), 20, 20,
                "\"1\\x00x5\" is not a decimal number"},
        BadMesh{"a byte-order mark", "\xEF\xBB\xBF" + records(4900), 1, 1,
                "\"\\xEF\\xBB\\xBF1.0\" is not a decimal number (the file starts with a UTF-8 "
                "byte-order mark"},
        BadMesh{"binary bytes", withWordAt(21, 0, "\x1B[2J\x7F\xFF"), 21, 21,
                "\"\\x1B[2J\\x7F\\xFF\""},
        BadMesh{"a quote and a backslash", withWordAt(22, 0, "a\"b\\c"), 22, 22, "\"a\\\"b\\\\c\""},
        // Lines end with LF, CR or CR LF, each counted once.
        BadMesh{"lines ending in CR", "1 2 3 4 5 6 7 8 9\r1 2 3 4 5 6 7 8 9\rx", 3, 3, "\"x\""},
        BadMesh{"lines ending in CR LF", "1 2 3 4 5 6 7 8 9\r\n\r\n1 2 3 4 5 6 7 8 9\r\nx", 3, 4,
                "\"x\""},
        BadMesh{"mixed line ends", "1 2 3\n4 5 6\r7 8 9\r\n\n\rx", 2, 6, "\"x\""}),
    CaseName{});

// The byte-order mark's hint is given for the mark's three bytes at the head of the file
// and for nothing less or elsewhere: a word of other bytes gets the plain reason.
TEST(MeshFile, TheByteOrderMarkHintNeedsTheWholeMark) {
    const std::string hint = "byte-order mark";
    const struct {
        const char* name;
        std::string head;
        bool hinted;
    } heads[] = {
        {"the whole mark", "\xEF\xBB\xBF", true},
        {"its first two bytes", "\xEF\xBB", false},
        {"its first byte", "\xEF", false},
        {"its last two bytes", "\xBB\xBF", false},
        {"after another byte", "x\xEF\xBB\xBF", false},
    };
    for (const auto& head : heads) {
        try {
            read(head.head + records(4900));
            ADD_FAILURE() << head.name << ": no error";
        } catch (const MeshFileError& error) {
            EXPECT_EQ(error.reason().find(hint) != std::string::npos, head.hinted)
                << head.name << ": " << error.what();
        }
    }
}

// A long word is shown cut short after its first 40 bytes, whatever their escapes.
TEST(MeshFile, ALongWordIsCutShortInTheMessage) {
    try {
        read(withWordAt(2, 0, std::string(30, '7') + std::string(30, '\x01')));
        FAIL() << "no error";
    } catch (const MeshFileError& error) {
        const std::string expected = "\"" + std::string(30, '7') + [] {
            std::string escapes;
            for (int i = 0; i < 10; ++i) {
                escapes += "\\x01";
            }
            return escapes;
        }() + "...\" is not a decimal number";
        EXPECT_EQ(error.reason(), expected);
    }
}

TEST(MeshFile, AnyCountTakesEveryCompleteRecordAndRefusesAPartOne) {
    EXPECT_EQ(read(records(1), RecordCount::atLeastOne).size(), 1u);
    EXPECT_EQ(read(records(5000), RecordCount::atLeastOne).size(), 5000u);
    try {
        read(records(2) + "1 2", RecordCount::atLeastOne);
        FAIL() << "a part record was accepted";
    } catch (const MeshFileError& error) {
        EXPECT_EQ(error.record(), 3u);
        EXPECT_EQ(error.line(), 3u);
    }
    try {
        read("  \n", RecordCount::atLeastOne);
        FAIL() << "an empty mesh was accepted";
    } catch (const MeshFileError& error) {
        EXPECT_NE(error.reason().find("at least one record"), std::string::npos);
    }
}

TEST(MeshFile, AFileThatDoesNotOpenGivesTheSystemsReason) {
    const std::string missing = testing::TempDir() + "/no-such-dir/testfile.txt";
    try {
        readMeshFile(missing, RecordCount::terrainFile);
        FAIL() << "no error";
    } catch (const MeshFileError& error) {
        EXPECT_EQ(error.record(), 0u);
        EXPECT_EQ(std::string(error.what()), missing + ": cannot open: " + std::strerror(ENOENT));
    }
    try {
        readMeshFile(testing::TempDir(), RecordCount::terrainFile);
        FAIL() << "a directory was read";
    } catch (const MeshFileError& error) {
        EXPECT_NE(std::string(error.what()).find(std::strerror(EISDIR)), std::string::npos);
    }
}

// Text whose reading fails with a system error after `good` bytes, as a file buffer's does
// (it throws, with errno): the disk's EIO, a directory's EISDIR.
class FailingBuffer : public std::streambuf {
  public:
    FailingBuffer(std::string good, int error) : text(std::move(good)), error(error) {}

  protected:
    int_type underflow() override {
        if (gptr() == nullptr) {
            setg(text.data(), text.data(), text.data() + text.size());
            if (!text.empty()) {
                return traits_type::to_int_type(text[0]);
            }
        }
        throw std::ios_base::failure("read error", std::error_code(error, std::generic_category()));
    }

  private:
    std::string text;
    int error;
};

TEST(MeshFile, AReadErrorGivesTheSystemsReasonWithTheRecordAndLine) {
    struct Case {
        const char* what;
        std::string good;
        int error;
        std::size_t record;
        std::size_t line;
    };
    const Case cases[] = {
        {"at the first byte", "", EIO, 1, 1},
        {"a directory", "", EISDIR, 1, 1},
        {"inside record 3, on line 4", records(2) + "\n" + "3.0 3.1", EIO, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingBuffer buffer(c.good, c.error);
        std::istream in(&buffer);
        try {
            readMeshRecords(in, "disk.txt", RecordCount::atLeastOne);
            FAIL() << "no error";
        } catch (const MeshFileError& error) {
            EXPECT_EQ(error.record(), c.record);
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.reason(), std::string("cannot read: ") + std::strerror(c.error));
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(MeshFile, ReadsAFileFromDisk) {
    const std::string path = testing::TempDir() + "/mesh-file-test.txt";
    {
        std::ofstream out(path);
        out << records(4900, "\r\n");
    }
    expectSameRecords(readMeshFile(path, RecordCount::terrainFile), read(records(4900)));
    std::filesystem::remove(path);
}

}  // namespace

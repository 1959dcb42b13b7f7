#include "world/MeshFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "math/DecimalWord.h"
#include "math/QuotedWord.h"

namespace {

constexpr std::size_t numbersPerRecord = 9;
constexpr std::size_t terrainFileRecords = 4900;

std::string describe(const std::string& fileName, std::size_t record, std::size_t line,
                     const std::string& reason) {
    std::ostringstream text;
    text << fileName;
    if (record > 0) {
        text << ": record " << record;
    }
    if (line > 0) {
        text << (record > 0 ? ", line " : ": line ") << line;
    }
    text << ": " << reason;
    return text.str();
}

// The white space that stream extraction skips in the C locale.
bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads white-space separated words from a stream buffer and counts the lines, so that a
// fault can be reported with the line it is on.
class WordReader {
  public:
    explicit WordReader(std::streambuf* buffer) : buffer(buffer) {}

    // The next word, or false at the end of the input. wordLine is the line it starts on.
    bool next(std::string& word) {
        word.clear();
        if (buffer == nullptr) {
            return false;
        }
        int c = buffer->sgetc();
        while (c != std::char_traits<char>::eof() && isSpace(c)) {
            // A line ends with LF, CR or CR LF: a CR counts, and so does an LF that no CR
            // comes just before.
            if (c == '\r' || (c == '\n' && !afterCarriageReturn)) {
                ++line;
            }
            afterCarriageReturn = c == '\r';
            c = buffer->snextc();
        }
        if (c == std::char_traits<char>::eof()) {
            return false;
        }
        wordLine = line;
        afterCarriageReturn = false;
        while (c != std::char_traits<char>::eof() && !isSpace(c)) {
            word.push_back(static_cast<char>(c));
            c = buffer->snextc();
        }
        return true;
    }

    std::size_t lastWordLine() const { return wordLine; }
    // The line that reading has come to.
    std::size_t currentLine() const { return line; }

  private:
    std::streambuf* buffer;
    std::size_t line = 1;
    std::size_t wordLine = 1;
    bool afterCarriageReturn = false;
};

// Why a word is not a number of the file, with a hint where the cause is common and hard
// to see: a byte-order mark that an editor put at the head of the file.
std::string notANumber(const std::string& word) {
    std::string reason = quotedWord(word) + " is not a decimal number";
    if (startsWithByteOrderMark(word)) {
        reason += " (the file starts with a UTF-8 byte-order mark: save it without one)";
    }
    return reason;
}

// Why the stream could not be read (a read error of the system, such as EIO or EISDIR,
// which the file buffer throws as an ios_base::failure carrying errno).
std::string readFailure(const std::ios_base::failure& failure) {
    const std::error_code& code = failure.code();
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        return "cannot read: " + code.message();
    }
    return std::string("cannot read: ") + failure.what();
}

std::string recordsNeeded(RecordCount count) {
    if (count == RecordCount::terrainFile) {
        return std::to_string(terrainFileRecords) + " records of nine numbers are needed";
    }
    return "at least one record of nine numbers is needed";
}

}  // namespace

MeshFileError::MeshFileError(std::string fileName, std::size_t record, std::size_t line,
                             std::string reason)
    : std::runtime_error(describe(fileName, record, line, reason)),
      file(std::move(fileName)),
      recordNumber(record),
      lineNumber(line),
      why(std::move(reason)) {}

std::vector<MeshRecord> readMeshRecords(std::istream& in, const std::string& fileName,
                                        RecordCount count) {
    WordReader reader(in.rdbuf());
    std::vector<MeshRecord> records;
    if (count == RecordCount::terrainFile) {
        records.reserve(terrainFileRecords);
    }
    std::string word;
    float numbers[numbersPerRecord];
    while (count != RecordCount::terrainFile || records.size() < terrainFileRecords) {
        const std::size_t recordNumber = records.size() + 1;
        for (std::size_t k = 0; k < numbersPerRecord; ++k) {
            bool more = false;
            try {
                more = reader.next(word);
            } catch (const std::ios_base::failure& failure) {
                throw MeshFileError(fileName, recordNumber, reader.currentLine(),
                                    readFailure(failure));
            }
            if (!more) {
                const bool atBoundary = k == 0;
                if (atBoundary && count == RecordCount::atLeastOne && !records.empty()) {
                    return records;
                }
                std::string reason;
                if (atBoundary && records.empty()) {
                    reason = "the file holds no numbers; " + recordsNeeded(count);
                } else if (atBoundary) {
                    const char* noun =
                        records.size() == 1 ? " complete record; " : " complete records; ";
                    reason = "the file ends after " + std::to_string(records.size()) + noun +
                             recordsNeeded(count);
                } else {
                    reason = "the file ends inside this record, after " + std::to_string(k) +
                             " of its nine numbers";
                }
                throw MeshFileError(fileName, recordNumber, reader.lastWordLine(), reason);
            }
            switch (parseDecimalWord(word, numbers[k])) {
                case NumberWord::ok:
                    break;
                case NumberWord::notANumber:
                    throw MeshFileError(fileName, recordNumber, reader.lastWordLine(),
                                        notANumber(word));
                case NumberWord::outOfRange:
                    throw MeshFileError(fileName, recordNumber, reader.lastWordLine(),
                                        quotedWord(word) + " is too large for a float");
            }
        }
        records.push_back({Vector3(numbers[0], numbers[1], numbers[2]),
                           Vector3(numbers[3], numbers[4], numbers[5]),
                           Vector3(numbers[6], numbers[7], numbers[8])});
    }
    return records;
}

void openMeshFile(const std::string& path, std::ifstream& file) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw MeshFileError(path, 0, 0, std::string("cannot read: ") + std::strerror(EISDIR));
    }
    errno = 0;
    file.open(path);
    if (!file.is_open()) {
        const int reason = errno != 0 ? errno : ENOENT;
        throw MeshFileError(path, 0, 0, std::string("cannot open: ") + std::strerror(reason));
    }
}

std::vector<MeshRecord> readMeshFile(const std::string& path, RecordCount count) {
    std::ifstream file;
    openMeshFile(path, file);
    return readMeshRecords(file, path, count);
}

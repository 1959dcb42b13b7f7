#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/Vector3.h"

// One record of the mesh file: three points P, Q, R in the order of the file. The loader
// makes Q the triangle's V0, P its V1 and R its V2, so that the normal is the direction
// of (P - Q) x (R - Q).
struct MeshRecord {
    Vector3 p;
    Vector3 q;
    Vector3 r;
};

// How many records a mesh must hold.
enum class RecordCount {
    // Exactly the program's 4900 (14 patches of 350); whatever follows them is not read.
    terrainFile,
    // Any number of complete records, at least one, up to the end of the stream.
    atLeastOne,
};

// A mesh that cannot be used: a file that does not open or cannot be read, a number that
// does not read as a finite float, or too few records. what() is one line naming the file
// and, where they are known, the record and the line.
class MeshFileError : public std::runtime_error {
  public:
    // record and line count from 1; 0 when the fault is not in a record (an unopened file).
    MeshFileError(std::string fileName, std::size_t record, std::size_t line, std::string reason);

    const std::string& fileName() const { return file; }
    std::size_t record() const { return recordNumber; }
    std::size_t line() const { return lineNumber; }
    const std::string& reason() const { return why; }

  private:
    std::string file;
    std::size_t recordNumber;
    std::size_t lineNumber;
    std::string why;
};

// The records of the mesh file in order. Numbers are separated by white space (blanks,
// tabs, line ends, CR included) and each word must be one decimal number (optional sign,
// digits, optional fraction, optional exponent) whose value is a finite float; a word
// such as "1.5x", "nan" or "1e39" is refused. All records are read before the caller
// builds anything from them. fileName only names the stream in messages.
// Throws MeshFileError, also for a read error of the stream (an ios_base::failure of its
// buffer), with the system's reason.
std::vector<MeshRecord> readMeshRecords(std::istream& in, const std::string& fileName,
                                        RecordCount count);

// Opens the file at path for reading. A file that does not open, or a directory, gives a
// MeshFileError with the system's reason.
void openMeshFile(const std::string& path, std::ifstream& file);

// Opens and reads the file at path. A file that does not open, or a directory, gives a
// MeshFileError with the system's reason.
std::vector<MeshRecord> readMeshFile(const std::string& path, RecordCount count);

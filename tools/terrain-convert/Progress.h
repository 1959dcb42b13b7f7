#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// Progress of one long stage on standard error, for large files only: a line at each
// tenth of the work, such as "terrain-convert: writing big.txt: 40 % (400000 of 1000000
// triangles)". Work below largeWork items is done without a word.
class Progress {
  public:
    static constexpr std::size_t largeWork = 1000000;

    Progress(std::ostream& err, std::string stage, std::size_t total, const char* unit);
    // Call with the count done so far; writes a line when a further tenth is complete.
    void update(std::size_t done);

  private:
    std::ostream& err;
    std::string stage;
    std::size_t total;
    const char* unit;
    std::size_t nextTenth = 1;
};

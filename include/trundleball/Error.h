#pragma once

#include "trundleball/Export.h"

#include <stdexcept>
#include <string>

namespace trundleball {

// Every error of the library: a terrain that cannot be read or made, a sweep or a ball that
// cannot be used, memory that runs out while a terrain is made. what() is one line that
// says what is wrong, the line that trundleball-sim prints after "trundleball-sim: " for
// the same fault (for a mesh file: its name, the record and the line, and why).
class TRUNDLEBALL_API Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message);
};

}  // namespace trundleball

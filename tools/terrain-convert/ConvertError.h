#pragma once

#include <stdexcept>
#include <string>

// A file that cannot be converted: what() is one line naming the file and the reason, for
// the user to act on.
class ConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

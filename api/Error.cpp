/*
 * Builds the library's exception, handing its message to std::runtime_error for what().
 */
#include "trundleball/Error.h"

namespace trundleball {

Error::Error(const std::string& message) : std::runtime_error(message) {}

}  // namespace trundleball

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "trundleball/Sweep.h"

namespace trundleball {

// Why the sweep cannot be used, in the words of the simulator's sweep mode for the same
// numbers (a number that is not finite, a negative radius), or nothing when it can.
std::optional<std::string> sweepFault(const Sweep& sweep);

// The one line of an Error for the sweep at index (counted from 0) of a batch, or for the
// one sweep when index is empty.
std::string sweepFaultMessage(std::optional<std::size_t> index, const std::string& fault);

}  // namespace trundleball

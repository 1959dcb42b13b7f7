#pragma once

#include <cstddef>
#include <string>

// Short drops onto the ground across the drop square, as a physics step asks, as sweep
// lines "sx sy sz ex ey ez r": from height 3 to -1, 0.05 and -0.03 aside, radius 0.1, at
// places spread over x and z from -20 to 20. The same count gives the same text.
std::string shortDropLines(std::size_t count);

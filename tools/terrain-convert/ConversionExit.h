#pragma once

#include <functional>
#include <ostream>
#include <string>

// Runs the conversion of input (reading, converting and writing) and gives the program's
// exit status: 0 when it ran through; 1 when it threw, with one line on err naming the
// input and why: a ConvertError's own line, a lack of memory, or any other exception's
// text. Kept apart from main so that each way of ending is tested with the failure thrown
// by the test: a lack of memory in this process (not in the converting child, which has a
// message of its own) cannot be brought about from outside.
int conversionExitStatus(const std::string& input, const std::function<void()>& conversion,
                         std::ostream& err);

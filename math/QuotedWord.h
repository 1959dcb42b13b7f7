#pragma once

#include <string>
#include <string_view>

// A word of the user's input as a message shows it: in double quotes, cut short after
// longestQuotedBytes bytes ("..." then), each byte that is not printable ASCII written as
// \xHH (a NUL, control bytes, a UTF-8 byte-order mark, binary data) and a quote or a
// backslash after a backslash, so that the message names exactly the bytes at fault and
// sends none of them to the terminal as a control code.
inline constexpr std::size_t longestQuotedBytes = 40;
std::string quotedWord(std::string_view word);

// Whether the word starts with the UTF-8 byte-order mark (EF BB BF) that some editors put
// at the head of a text file.
bool startsWithByteOrderMark(std::string_view word);

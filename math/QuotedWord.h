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

// A file's name as a message shows it: quoted as quotedWord quotes, but whole up to
// longestQuotedPathBytes, since a user needs all of it to find the file (a word of input
// is cut short so that a line of garbage does not flood the terminal; a path, which the
// user gave or a file named, is seldom long).
inline constexpr std::size_t longestQuotedPathBytes = 1024;
std::string quotedPath(std::string_view path);

// Whether the word starts with the UTF-8 byte-order mark (EF BB BF) that some editors put
// at the head of a text file.
bool startsWithByteOrderMark(std::string_view word);

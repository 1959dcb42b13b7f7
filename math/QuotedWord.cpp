/*
 * Escapes raw input bytes for messages, words and paths through one loop that differs only in its
 * byte limit.
 */
#include "math/QuotedWord.h"

namespace {

std::string quoted(std::string_view word, std::size_t longest) {
    constexpr char hexDigits[] = "0123456789ABCDEF";
    // The limit counts input bytes, so 40 can print as 160 characters.
    const std::string_view shown = word.substr(0, longest);
    std::string text = "\"";
    for (const char c : shown) {
        // Unsigned, so that byte >> 4 of 0xEF is 14, never negative.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 0x0F];
        }
    }
    if (shown.size() < word.size()) {
        text += "...";
    }
    return text + "\"";
}

}  // namespace

std::string quotedWord(std::string_view word) {
    return quoted(word, longestQuotedBytes);
}

std::string quotedPath(std::string_view path) {
    return quoted(path, longestQuotedPathBytes);
}

bool startsWithByteOrderMark(std::string_view word) {
    // A word under three bytes compares unequal; substr from 0 does not throw.
    return word.substr(0, 3) == "\xEF\xBB\xBF";
}

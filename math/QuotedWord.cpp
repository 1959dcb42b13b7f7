/*
 * Turns raw input bytes into printable text for messages and detects a leading byte-order mark.
 */
#include "math/QuotedWord.h"

std::string quotedWord(std::string_view word) {
    constexpr char hexDigits[] = "0123456789ABCDEF";
    const std::string_view shown = word.substr(0, longestQuotedBytes);
    std::string text = "\"";
    for (const char c : shown) {
        // Unsigned, because a negative char would make byte >> 4 index outside hexDigits; 0xEF
        // gives 14 and 15, the digits E and F.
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

bool startsWithByteOrderMark(std::string_view word) {
    // A word shorter than three bytes compares unequal.
    return word.substr(0, 3) == "\xEF\xBB\xBF";
}

// Byte-wise ASCII helpers, the same in every locale: the settings, colours, page names and
// file metadata are read with them, never with the C library's locale-dependent ones.
#pragma once

#include <string>
#include <string_view>

namespace maze {

// The value of the hexadecimal digit `c` (0-9, a-f, A-F), or -1 for any other byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `c` in lower case when it is an ASCII capital letter; any other byte unchanged.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII capitals in lower case; other bytes unchanged.
inline std::string asciiLowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

}  // namespace maze

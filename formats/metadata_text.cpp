#include "formats/metadata_text.h"

namespace formats {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

bool keptAsIs(unsigned char c) {
    switch (c) {
        case '%':
        case '"':
        case '&':
        case '\'':
        case '<':
        case '>':
            return false;
        default:
            return c >= 0x21 && c <= 0x7e;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool shellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool printable(char c) {
    return c >= 0x20 && c <= 0x7e;
}

}  // namespace

std::string percentEncoded(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptAsIs(byte)) {
            text += c;
        } else {
            text += '%';
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 15];
        }
    }
    return text;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

std::string packedMetadata(const Metadata& metadata) {
    std::string text;
    for (const auto& [key, value] : metadata) {
        if (!text.empty())
            text += ' ';
        text += key + '=' + percentEncoded(value);
    }
    return text;
}

std::optional<Metadata> unpackedMetadata(std::string_view text) {
    Metadata metadata;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        auto value = percentDecoded(word.substr(equals + 1));
        if (!value)
            return std::nullopt;
        metadata.emplace_back(std::string(word.substr(0, equals)), std::move(*value));
    }
    return metadata;
}

std::string shellWord(std::string_view word) {
    bool safe = !word.empty();
    bool allPrintable = true;
    for (const char c : word) {
        safe = safe && shellSafe(c);
        allPrintable = allPrintable && printable(c);
    }
    if (safe)
        return std::string(word);
    std::string quoted;
    if (allPrintable) {
        quoted = "'";
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    quoted = "$'";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += c;
        } else if (printable(c)) {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += kLowerHexDigits[byte >> 4];
            quoted += kLowerHexDigits[byte & 15];
        }
    }
    return quoted + "'";
}

std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace formats

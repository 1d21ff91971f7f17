#include "maze/integer_parser.h"

#include <string>

#include "maze/ascii.h"
#include "maze/convert_error.h"

namespace maze {
namespace {

[[noreturn]] void fail(std::string_view text) {
    throw ConvertError(text, kNotAnInteger);
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    std::string_view rest = text.substr(pos);
    bool hex = false;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    }
    if (rest.empty())
        fail(text);

    // Magnitudes are gathered in 64 bits; leading zeros never add to them, so any
    // number of them is accepted.
    std::uint64_t magnitude = 0;
    if (hex) {
        int significantDigits = 0;
        for (char c : rest) {
            const int digit = hexDigitValue(c);
            if (digit < 0)
                fail(text);
            if (magnitude != 0 || digit != 0)
                ++significantDigits;
            if (significantDigits > 8)
                fail(text);
            magnitude = magnitude * 16u + static_cast<std::uint64_t>(digit);
        }
        const auto pattern = static_cast<std::uint32_t>(magnitude);
        const std::uint32_t value = negative ? 0u - pattern : pattern;
        return static_cast<std::int32_t>(value);
    }

    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (char c : rest) {
        if (c < '0' || c > '9')
            fail(text);
        magnitude = magnitude * 10u + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit)
            fail(text);
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

}  // namespace maze

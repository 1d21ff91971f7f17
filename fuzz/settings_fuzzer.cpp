// Fuzzes the settings parser against a reference of its own: a regular expression for
// the grammar and the standard library for the values. Any disagreement in result or
// message, and any fault the sanitizers see, stops the run.
//
// Input: one text, or several separated by '\n', which are also converted as the five
// settings (length, width, continue, same-direction, attempts) of both size rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "maze/integer_parser.h"
#include "maze/large_maze.h"
#include "maze/settings.h"

namespace {

[[noreturn]] void disagree() {
    __builtin_trap();
}

void check(bool condition) {
    if (!condition)
        disagree();
}

// The documented grammar: spaces, one sign, then decimal digits, or a hexadecimal prefix
// ($, x, X, 0x, 0X) and hexadecimal digits.
std::optional<std::int32_t> reference(const std::string& text) {
    static const std::regex grammar(R"(^ *([+-]?)(?:(\$|[xX]|0[xX])([0-9A-Fa-f]+)|([0-9]+))$)");
    std::smatch match;
    if (!std::regex_match(text, match, grammar))
        return std::nullopt;
    const bool negative = match[1] == "-";
    const bool hex = match[2].matched;
    std::string digits = hex ? match[3].str() : match[4].str();
    digits.erase(0, digits.find_first_not_of('0'));
    if (hex) {
        // At most eight significant digits, read as a 32-bit pattern.
        if (digits.size() > 8)
            return std::nullopt;
        const auto pattern =
            static_cast<std::uint32_t>(digits.empty() ? 0 : std::stoul(digits, nullptr, 16));
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    if (digits.size() > 10)
        return std::nullopt;
    const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// An error's what() is a C string: a message that holds a NUL (one of the text's bytes)
// ends there.
bool sameMessage(const char* what, const std::string& expected) {
    return std::string_view(what) == std::string_view(expected).substr(0, expected.find('\0'));
}

std::string notAnInteger(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

// What convertSize must give for a text the reference reads as `value`.
void checkSize(const std::string& text, std::int32_t value, maze::SizeRule rule) {
    const std::string prefix = "'" + text + "' is not a valid maze width: ";
    std::uint32_t cells = static_cast<std::uint32_t>(value);
    if (rule.wrapsAt256)
        cells = ((static_cast<std::uint32_t>(value) - 1u) & 0xFFu) + 1u;
    const bool fits = rule.wrapsAt256
                          ? cells <= rule.maxCells
                          : value >= 1 && static_cast<std::uint32_t>(value) <= rule.maxCells;
    try {
        const std::uint32_t last = maze::convertSize(text, "width", rule);
        check(fits && last == cells - 1u);
    } catch (const maze::ConvertError& error) {
        check(!fits);
        const std::string expected =
            rule.wrapsAt256
                ? prefix + "it gives " + std::to_string(cells) + " cells, and 1 to " +
                      std::to_string(rule.maxCells) + " fit"
                : prefix + "it must be 1 to " + std::to_string(rule.maxCells) + " cells";
        check(sameMessage(error.what(), expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> texts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\n', start);
        texts.push_back(input.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    std::vector<std::optional<std::int32_t>> expected;
    for (const std::string& text : texts) {
        expected.push_back(reference(text));
        try {
            const std::int32_t value = maze::parseInteger(text);
            check(expected.back() == value);
        } catch (const maze::ConvertError& error) {
            check(!expected.back());
            check(sameMessage(error.what(), notAnInteger(text)));
        }
        if (expected.back()) {
            checkSize(text, *expected.back(), maze::LargeMaze::kSizeRule);
            checkSize(text, *expected.back(), {true, 128});
        }
    }

    // The five settings: the first text that fails is the one reported, with its
    // setting; the others are converted in order.
    if (texts.size() == 5) {
        maze::SettingsTexts settingsTexts{texts[0], texts[1], texts[2], texts[3], texts[4]};
        maze::GrowSettings settings;
        try {
            maze::convertSettings(settings, settingsTexts, maze::LargeMaze::kSizeRule);
            for (std::size_t i = 0; i < 5; ++i)
                check(expected[i].has_value());
            check(settings.lastColumn == static_cast<std::uint32_t>(*expected[0]) - 1u);
            check(settings.lastRow == static_cast<std::uint32_t>(*expected[1]) - 1u);
            check(settings.continuePercent == static_cast<std::uint8_t>(*expected[2]));
            check(settings.sameDirectionPercent == static_cast<std::uint8_t>(*expected[3]));
            check(settings.attemptLimit == static_cast<std::uint8_t>(*expected[4]));
        } catch (const maze::SettingError& error) {
            const auto failing = static_cast<std::size_t>(error.setting());
            check(failing < 5);
            for (std::size_t i = 0; i < failing; ++i)
                check(expected[i].has_value());
            const std::string opening = "'" + texts[failing] + "' is not a valid";
            check(std::string_view(error.what())
                      .starts_with(std::string_view(opening).substr(0, opening.find('\0'))));
        }
    }
    return 0;
}

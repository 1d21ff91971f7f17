#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maze/convert_error.h"
#include "maze/integer_parser.h"

namespace maze {

// The five settings exactly as typed, in the window's defaults.
struct SettingsTexts {
    std::string length = "128";
    std::string width = "64";
    std::string continuePercent = "50";
    std::string sameDirectionPercent = "30";
    std::string attemptLimit = "10";
};

// Which entered sizes a storage accepts.
struct SizeRule {
    // True: a size v gives ((v - 1) mod 256) + 1 cells, the way the window's 8-bit
    // model cuts it (257 is one cell, 0 is 256). False: v is the cell count itself.
    bool wrapsAt256 = true;
    // The most cells a side may have.
    std::uint32_t maxCells = 128;
};

inline constexpr SizeRule kWindowSizeRule{true, 128};

// Converts one size text to the highest index along its axis (cells - 1). `axis` is
// "length" or "width", for the message.
// Throws EConvertError when the text is not an integer, or when the number of cells
// it gives is outside 1..rule.maxCells:
//   "'200' is not a valid maze length: it gives 200 cells, and 1 to 128 fit"
//   "'0' is not a valid maze width: it must be 1 to 16384 cells"
std::uint32_t convertSize(std::string_view text, std::string_view axis, SizeRule rule);

// Step by step conversion of all five texts into `model`, in the order length, width,
// continue percent, same-direction percent, attempt limit. Each setting is stored
// before the next text is converted, so a failing text leaves the earlier ones
// converted and the later ones as they were. The three percentages and the limit keep
// the low 8 bits of their value. Throws EConvertError.
template <class Model>
void convertSettings(Model& model, const SettingsTexts& texts, SizeRule rule) {
    using Coord = typename Model::Coord;
    model.LastColumn = static_cast<Coord>(convertSize(texts.length, "length", rule));
    model.LastRow = static_cast<Coord>(convertSize(texts.width, "width", rule));
    model.ContinuePercent = static_cast<std::uint8_t>(parseInteger(texts.continuePercent));
    model.SameDirectionPercent =
        static_cast<std::uint8_t>(parseInteger(texts.sameDirectionPercent));
    model.AttemptLimit = static_cast<std::uint8_t>(parseInteger(texts.attemptLimit));
}

}  // namespace maze

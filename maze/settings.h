#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maze/convert_error.h"
#include "maze/integer_parser.h"

namespace maze {

// The five settings exactly as typed. A default-constructed value holds the defaults
// that the window's boxes and the tool's options start from.
struct SettingsTexts {
    std::string length = "128";
    std::string width = "64";
    std::string continuePercent = "50";
    std::string sameDirectionPercent = "30";
    std::string attemptLimit = "10";
};

// The settings of one run, as the growing algorithm uses them.
struct GrowSettings {
    // The area is columns 0..lastColumn and rows 0..lastRow.
    std::uint32_t lastColumn = 0;
    std::uint32_t lastRow = 0;
    // Random mode: a percentage draw at or below this keeps the newest cell current.
    std::uint8_t continuePercent = 0;
    // A first attempt whose percentage draw is at or below this keeps the direction.
    std::uint8_t sameDirectionPercent = 0;
    // Attempts a current cell gets; 0 means 256, as the 8-bit counter wraps first.
    std::uint8_t attemptLimit = 0;
    // False: the newest active cell is always current. True: random mode.
    bool randomCurrentMode = false;
};

// Which entered sizes a storage accepts.
struct SizeRule {
    // True: a size v gives ((v - 1) mod 256) + 1 cells, the way an 8-bit coordinate
    // cuts it (257 is one cell, 0 is 256). False: v is the cell count itself.
    bool wrapsAt256 = true;
    // The most cells a side may have.
    std::uint32_t maxCells = 0;
};

// Converts one size text to the highest index along its axis (cells - 1). `axis` is
// "length" or "width", for the message.
// Throws ConvertError when the text is not an integer, or when the number of cells
// it gives is outside 1..rule.maxCells:
//   "'200' is not a valid maze length: it gives 200 cells, and 1 to 128 fit"
//   "'0' is not a valid maze width: it must be 1 to 16384 cells"
std::uint32_t convertSize(std::string_view text, std::string_view axis, SizeRule rule);

// The five settings, in the order they are converted.
enum class Setting { Length, Width, ContinuePercent, SameDirectionPercent, AttemptLimit };

// A settings text that does not convert, and which setting it was meant for. The
// message is the conversion's own.
class SettingError : public ConvertError {
  public:
    SettingError(Setting setting, const ConvertError& error)
        : ConvertError(error), setting_(setting) {}
    Setting setting() const { return setting_; }

  private:
    Setting setting_;
};

// Converts the five texts into `settings` step by step, in the order length, width,
// continue percent, same-direction percent, attempt limit. Each setting is stored before
// the next text is converted, so a failing text leaves the earlier ones converted and the
// later ones as they were. The three percentages and the limit keep the low 8 bits of
// their value; randomCurrentMode is not touched. Throws SettingError for the first text
// that fails.
void convertSettings(GrowSettings& settings, const SettingsTexts& texts, SizeRule rule);

}  // namespace maze

/*
 * Converts the texts of a run's settings into numbers. convertSettings passes each conversion
 * through convertAs, which turns a ConvertError into a SettingError that also carries the setting.
 * Sizes are stored as last indices, one less than the cell count, and the other settings as low
 * bytes.
 */
#include "maze/settings.h"

#include <string>

namespace maze {

std::uint32_t convertSize(std::string_view text, std::string_view axis, SizeRule rule) {
    const std::int32_t value = parseInteger(text);
    std::string rest = " is not a valid maze ";
    rest.append(axis).append(": ");
    if (rule.wrapsAt256) {
        // value - 1 on 32 bits with wrap-around, then cut to 8 bits.
        const auto lastIndex = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) - 1u);
        // A value of 0 wraps to lastIndex 255, so 256 cells, which a limit of 128 refuses; 257
        // wraps to lastIndex 0 and passes as one cell.
        const std::uint32_t cells = lastIndex + 1u;
        if (cells > rule.maxCells) {
            throw ConvertError(text, rest.append("it gives ")
                                         .append(std::to_string(cells))
                                         .append(" cells, and 1 to ")
                                         .append(std::to_string(rule.maxCells))
                                         .append(" fit"));
        }
        return lastIndex;
    }
    // Testing value < 1 first means the cast sees only positive numbers and the subtraction below
    // cannot wrap.
    if (value < 1 || static_cast<std::uint32_t>(value) > rule.maxCells) {
        throw ConvertError(
            text,
            rest.append("it must be 1 to ").append(std::to_string(rule.maxCells)).append(" cells"));
    }
    return static_cast<std::uint32_t>(value) - 1u;
}

namespace {

template <class Convert>
auto convertAs(Setting setting, Convert&& convert) {
    try {
        return convert();
    } catch (const ConvertError& error) {
        throw SettingError(setting, error);
    }
}

// Keeps the value modulo 256 without a range error: 300 becomes 44 and -1 becomes 255.
std::uint8_t lowByte(std::string_view text) {
    return static_cast<std::uint8_t>(parseInteger(text));
}

}  // namespace

// Fields are assigned one by one, so when the width throws, lastColumn is already new while
// lastRow and the later fields keep their old values.
void convertSettings(GrowSettings& settings, const SettingsTexts& texts, SizeRule rule) {
    settings.lastColumn =
        convertAs(Setting::Length, [&] { return convertSize(texts.length, "length", rule); });
    settings.lastRow =
        convertAs(Setting::Width, [&] { return convertSize(texts.width, "width", rule); });
    settings.continuePercent =
        convertAs(Setting::ContinuePercent, [&] { return lowByte(texts.continuePercent); });
    settings.sameDirectionPercent = convertAs(Setting::SameDirectionPercent,
                                              [&] { return lowByte(texts.sameDirectionPercent); });
    settings.attemptLimit =
        convertAs(Setting::AttemptLimit, [&] { return lowByte(texts.attemptLimit); });
}

}  // namespace maze

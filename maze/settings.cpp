#include "maze/settings.h"

#include <string>

namespace maze {

std::uint32_t convertSize(std::string_view text, std::string_view axis, SizeRule rule) {
    const std::int32_t value = parseInteger(text);
    std::string prefix = "'";
    prefix.append(text).append("' is not a valid maze ").append(axis).append(": ");
    if (rule.wrapsAt256) {
        // value - 1 on 32 bits with wrap-around, then cut to 8 bits.
        const auto lastIndex = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) - 1u);
        const std::uint32_t cells = lastIndex + 1u;
        if (cells > rule.maxCells) {
            throw ConvertError(prefix.append("it gives ")
                                   .append(std::to_string(cells))
                                   .append(" cells, and 1 to ")
                                   .append(std::to_string(rule.maxCells))
                                   .append(" fit"));
        }
        return lastIndex;
    }
    if (value < 1 || static_cast<std::uint32_t>(value) > rule.maxCells) {
        throw ConvertError(prefix.append("it must be 1 to ")
                               .append(std::to_string(rule.maxCells))
                               .append(" cells"));
    }
    return static_cast<std::uint32_t>(value) - 1u;
}

void convertSettings(GrowSettings& settings, const SettingsTexts& texts, SizeRule rule) {
    settings.lastColumn = convertSize(texts.length, "length", rule);
    settings.lastRow = convertSize(texts.width, "width", rule);
    settings.continuePercent = static_cast<std::uint8_t>(parseInteger(texts.continuePercent));
    settings.sameDirectionPercent =
        static_cast<std::uint8_t>(parseInteger(texts.sameDirectionPercent));
    settings.attemptLimit = static_cast<std::uint8_t>(parseInteger(texts.attemptLimit));
}

}  // namespace maze

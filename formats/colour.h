// Colours as a person types them: "#rrggbb", "#rgb" or a CSS colour name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "maze/colours.h"

namespace formats {

struct NamedColour {
    std::string_view name;
    maze::Rgb rgb;
};

// The 148 colour names of CSS (the 147 of SVG 1.1 and rebeccapurple), in lower case and
// in alphabetical order; grey and gray are both there, as in CSS.
std::span<const NamedColour> cssColours();

// Reads "#rrggbb" or "#rgb" (hexadecimal digits of either case; "#abc" is "#aabbcc") or
// a CSS colour name in any case ("Blue"). Nothing else: no blanks, no "rgb(...)", no
// "transparent". Returns nullopt for any other text.
std::optional<maze::Rgb> parseColour(std::string_view text);

// "#rrggbb" in lower case, which parseColour reads back as the same colour.
std::string colourText(maze::Rgb colour);

}  // namespace formats

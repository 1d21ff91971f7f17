// The maze's colours, the same in the window's picture and in every picture file.
#pragma once

#include <cstdint>

namespace maze {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWallColour{0, 0, 255};         // blue
inline constexpr Rgb kPassageColour{255, 255, 255};  // white
// The solution's path, where one is drawn.
inline constexpr Rgb kPathColour{255, 0, 0};  // red

// The three colours a maze is drawn in.
struct Palette {
    Rgb wall = kWallColour;
    Rgb passage = kPassageColour;
    Rgb path = kPathColour;
    friend bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace maze

// The maze's colours as the window's picture holds them.
#pragma once

#include <QRgb>

#include "maze/colours.h"

namespace picture {

constexpr QRgb toQRgb(maze::Rgb colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

inline constexpr QRgb kWallRgb = toQRgb(maze::kWallColour);
inline constexpr QRgb kPassageRgb = toQRgb(maze::kPassageColour);

}  // namespace picture

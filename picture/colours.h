// The maze's two colours, the same in the window's picture and in picture files.
#pragma once

#include <QRgb>

namespace picture {

inline constexpr QRgb kWallRgb = qRgb(0, 0, 255);         // blue
inline constexpr QRgb kPassageRgb = qRgb(255, 255, 255);  // white

}  // namespace picture

// Where things are in the main window, for the tests that drive it and look at it, and
// for the benchmarks that clear its picture. Client coordinates, in pixels.
#pragma once

#include "maze/cell_painter.h"

namespace mazegen::testing {

struct Point {
    int x;
    int y;
};

// The whole client area, the rectangle a press of the button clears.
inline constexpr maze::PixelRect kClientArea{0, 0, 1047, 644};
// The top-left corner of the 600 x 600 picture.
inline constexpr Point kPictureOrigin{24, 16};
// Points a user clicks: the middle of the generate button and of two edit boxes, and
// the indicator of the mode group's items (a radio item takes clicks only there and
// on its text), the first item's and then one item height (31) further down.
inline constexpr Point kGenerateButton{712 + 136, 456 + 12};
inline constexpr Point kLengthBox{824 + 25, 24 + 10};
inline constexpr Point kContinueBox{976 + 25, 216 + 10};
inline constexpr Point kFirstModeItem{648 + 8 + 7, 120 + 14 + 15};
inline constexpr int kModeItemHeight = 31;

}  // namespace mazegen::testing

#pragma once

#include <cstdint>

namespace maze {

// The cells around a current cell (x, y), as the bits of a 5 x 5 window: bit
// (dy + 2) * 5 + (dx + 2) stands for cell (x + dx, y + dy) and is set when that cell is
// a wall. A storage's wallsAround(x, y) fills it, and must leave the bit of every cell
// outside the area clear: a corridor test's bounds hold exactly when its six cells lie
// inside the area, so a cell outside that reads as a passage fails the test as the
// bounds would.
constexpr std::uint32_t aroundBit(int dx, int dy) {
    return 1u << static_cast<unsigned>((dy + 2) * 5 + (dx + 2));
}

}  // namespace maze

#pragma once

#include <cstdint>

namespace maze {

// The 5 x 5 cells around a current cell (x, y), a row of bits for each row y - 2 .. y + 2:
// bit `offset + dx + 2` of rows[dy + 2] stands for cell (x + dx, y + dy) and is set when
// that cell is a wall; the other bits may hold anything. The offset lets a storage whose
// rows are bit strings hand over the 64 bits that hold the window, unshifted.
//
// The bit of every cell outside the area must be clear: a corridor test's bounds hold
// exactly when its six cells lie inside the area, so a cell outside that reads as a
// passage fails the test just as the bounds would.
struct WallsAround {
    std::uint64_t rows[5];
    unsigned offset;  // at most 59
};

}  // namespace maze

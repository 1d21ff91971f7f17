/*
 * Marks a run's area as walls, reads the walls around a cell and drops the selected cell from the
 * list. fillArea comes first, as it sets the bounds that wallsAround tests, while
 * removeSelectedCell relies on the index kept by selectCell.
 */
#include "maze/maze_model.h"

#include <algorithm>

namespace maze {

void MazeModel::fillArea(std::uint32_t lastColumn, std::uint32_t lastRow) {
    lastColumn_ = static_cast<std::uint8_t>(lastColumn);
    lastRow_ = static_cast<std::uint8_t>(lastRow);
    for (int x = 0; x <= lastColumn_; ++x) {
        std::fill_n(grid_.begin() + static_cast<std::ptrdiff_t>(gridIndex(x, 0)), lastRow_ + 1,
                    std::uint8_t{1});
    }
}

WallsAround MazeModel::wallsAround(int x, int y) const {
    WallsAround walls{{0, 0, 0, 0, 0}, 0};
    if (x >= 2 && y >= 2 && x + 2 <= lastColumn_ && y + 2 <= lastRow_) {
        // The whole window lies inside the area: five runs of five bytes, one a column.
        for (int dx = -2; dx <= 2; ++dx) {
            const std::uint8_t* column = &grid_[gridIndex(x + dx, y - 2)];
            for (int row = 0; row < 5; ++row) {
                // Grid bytes are 0 or 1, so a wall at (x - 1, y + 2) sets just bit 1 of rows[4].
                walls.rows[row] |= std::uint64_t{column[row]} << (dx + 2);
            }
        }
        return walls;
    }
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int cx = x + dx;
            const int cy = y + dy;
            if (cx < 0 || cy < 0 || cx > lastColumn_ || cy > lastRow_ || !isWall(cx, cy))
                continue;
            walls.rows[dy + 2] |= std::uint64_t{1} << (dx + 2);
        }
    }
    return walls;
}

void MazeModel::removeSelectedCell() {
    --cellCount_;
    // Entries currentIndex_+1 .. cellCount_+1 (the old last entry) move down by one.
    const auto first = list_.begin() + currentIndex_ + 1;
    // With 5 entries and 2 selected, cellCount_ is now 4 and entries 3 to 5 move to 2 to 4; with 5
    // selected, first equals last and nothing moves.
    const auto last = list_.begin() + cellCount_ + 2;
    if (first < last)
        std::copy(first, last, first - 1);
}

}  // namespace maze

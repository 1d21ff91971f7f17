#include "maze/maze_model.h"

#include <algorithm>

#include "maze/walls_around.h"

namespace maze {

void MazeModel::fillArea() {
    for (int x = 0; x <= LastColumn; ++x) {
        std::fill_n(CellGrid.begin() + static_cast<std::ptrdiff_t>(gridIndex(x, 0)), LastRow + 1,
                    std::uint8_t{1});
    }
}

WallsAround MazeModel::wallsAround(int x, int y) const {
    WallsAround walls{{0, 0, 0, 0, 0}, 0};
    if (x >= 2 && y >= 2 && x + 2 <= LastColumn && y + 2 <= LastRow) {
        // The whole window lies inside the area: five runs of five bytes, one a column.
        for (int dx = -2; dx <= 2; ++dx) {
            const std::uint8_t* column = &CellGrid[gridIndex(x + dx, y - 2)];
            for (int row = 0; row < 5; ++row) {
                walls.rows[row] |= std::uint64_t{column[row]} << (dx + 2);
            }
        }
        return walls;
    }
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int cx = x + dx;
            const int cy = y + dy;
            if (cx < 0 || cy < 0 || cx > LastColumn || cy > LastRow || !isWall(cx, cy))
                continue;
            walls.rows[dy + 2] |= std::uint64_t{1} << (dx + 2);
        }
    }
    return walls;
}

void MazeModel::RemoveCell() {
    --CellCount;
    // Entries CurrentIndex+1 .. CellCount+1 (the old last entry) move down by one.
    const auto first = CellList.begin() + CurrentIndex + 1;
    const auto last = CellList.begin() + CellCount + 2;
    if (first < last)
        std::copy(first, last, first - 1);
}

}  // namespace maze

#include "maze/maze_model.h"

#include <algorithm>

namespace maze {

void MazeModel::fillArea() {
    for (int x = 0; x <= LastColumn; ++x) {
        std::fill_n(CellGrid.begin() + static_cast<std::ptrdiff_t>(gridIndex(x, 0)), LastRow + 1,
                    std::uint8_t{1});
    }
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

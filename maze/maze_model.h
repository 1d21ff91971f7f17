#pragma once

#include <array>
#include <cstdint>

#include "maze/run_state.h"
#include "maze/settings.h"
#include "maze/walls_around.h"

namespace maze {

// One cell position: column x (0 at the left) and row y (0 at the top).
struct Cell {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The window's maze model: a fixed 128 x 128 grid, the list of active cells, the
// settings of the latest run and the state it ended with, with the widths the window
// relies on (8-bit coordinates, 16-bit list count and indices). It allocates nothing
// and is reused by every run. A run only writes the bytes of its area and of the start
// cell (1, 1); the rest of the grid keeps what earlier runs left.
//
// A storage for growMaze (see grow.h). Sizes bigger than the grid are refused before a
// run starts (kWindowSizeRule), so every area lies inside the grid.
class MazeModel {
  public:
    static constexpr int kGridSide = 128;
    // The list has always had room for 65536 entries, as many as a 16-bit index can
    // reach from 1; a run appends each cell of its area at most once, 16384 at most.
    static constexpr int kListCapacity = 65536;
    using Count = std::uint16_t;

    // The converted settings of the latest run; a failed conversion leaves the settings
    // before the failing text converted. The window sets randomCurrentMode.
    GrowSettings settings;
    // The state the latest run ended with, which the next run starts from.
    RunState run;

    // The area of the latest run that got as far as filling it.
    std::uint32_t columns() const { return lastColumn_ + 1u; }
    std::uint32_t rows() const { return lastRow_ + 1u; }

    // Grid byte of any cell of the grid: 1 wall, 0 passage.
    std::uint8_t cellByte(int x, int y) const { return grid_[gridIndex(x, y)]; }
    bool isWall(int x, int y) const { return grid_[gridIndex(x, y)] == 1; }
    // X-major: the byte of cell (x, y) is at x * 128 + y.
    const std::array<std::uint8_t, kGridSide * kGridSide>& gridBytes() const { return grid_; }

    // Storage operations of growMaze.
    void fillArea(std::uint32_t lastColumn, std::uint32_t lastRow);
    void setPassage(int x, int y) { grid_[gridIndex(x, y)] = 0; }
    // Only cells inside the area are read; the others count as passages.
    WallsAround wallsAround(int x, int y) const;
    void clearList() { cellCount_ = 0; }
    void appendCell(int x, int y) {
        ++cellCount_;
        list_[cellCount_] = Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
    }
    Count cellCount() const { return cellCount_; }
    // Precondition: 1 <= index <= cellCount().
    Cell selectCell(Count index) {
        currentIndex_ = index;
        return list_[index];
    }
    // Removes the entry of the last selectCell; every later entry moves one place down,
    // so the list keeps the order in which cells were appended.
    void removeSelectedCell();

  private:
    static std::size_t gridIndex(int x, int y) {
        return static_cast<std::size_t>(x) * kGridSide + static_cast<std::size_t>(y);
    }

    std::array<std::uint8_t, kGridSide * kGridSide> grid_{};
    // 1-based: entries 1..cellCount_ are in use, entry 0 never is.
    std::array<Cell, kListCapacity + 1> list_{};
    Count cellCount_ = 0;
    Count currentIndex_ = 0;
    std::uint8_t lastColumn_ = 0;
    std::uint8_t lastRow_ = 0;
};

// Sizes as the window takes them: cut to 8 bits, and refused when they do not fit the grid.
inline constexpr SizeRule kWindowSizeRule{true, MazeModel::kGridSide};

}  // namespace maze

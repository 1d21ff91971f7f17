#pragma once

#include <array>
#include <cstdint>

#include "maze/direction.h"
#include "maze/generation_state.h"
#include "maze/walls_around.h"

namespace maze {

// One cell position: column X (0 at the left) and row Y (0 at the top).
struct TCell {
    std::uint8_t X = 0;
    std::uint8_t Y = 0;
    friend bool operator==(const TCell&, const TCell&) = default;
};

// The window's maze model: a fixed 128 x 128 grid, the list of active cells and the
// generation's settings and loop state, with the widths the window relies on (8-bit
// coordinates, settings and attempt counter; 16-bit list count and indices). It
// allocates nothing, so the window keeps one instance with static storage for the
// whole process and reuses it for every run. A run only writes the bytes of its area
// and of the start cell (1, 1); the rest of the grid keeps what earlier runs left.
//
// Sizes bigger than the grid are refused before a run starts (see Generate), so every
// area lies inside the grid.
struct MazeModel : GenerationState<std::uint8_t, std::uint16_t> {
    static constexpr int kGridSide = 128;
    static constexpr int kListCapacity = 65536;

    // X-major: the byte of cell (X, Y) is CellGrid[X * 128 + Y]. 1 = wall, 0 = passage.
    std::array<std::uint8_t, kGridSide * kGridSide> CellGrid{};
    // 1-based: entries 1..CellCount are in use, entry 0 never is.
    std::array<TCell, kListCapacity + 1> CellList{};
    std::uint8_t cellByte(int x, int y) const { return CellGrid[gridIndex(x, y)]; }
    bool isWall(int x, int y) const { return CellGrid[gridIndex(x, y)] == 1; }
    void setPassage(int x, int y) { CellGrid[gridIndex(x, y)] = 0; }

    // Walls on every cell of the area, columns 0..LastColumn and rows 0..LastRow.
    void fillArea();

    void clearList() { CellCount = 0; }
    void appendCell(int x, int y) {
        ++CellCount;
        CellList[CellCount] = TCell{static_cast<Coord>(x), static_cast<Coord>(y)};
    }
    // The entry at CurrentIndex. Precondition: 1 <= CurrentIndex <= CellCount.
    TCell currentCell() const { return CellList[CurrentIndex]; }

    // The walls around (x, y) as the generator's 5 x 5 window (see walls_around.h).
    // Only cells inside the area are read; the others count as passages.
    WallsAround wallsAround(int x, int y) const;

    // Removes entry CurrentIndex; every later entry moves one place down, so the list
    // keeps the order in which cells were appended.
    void RemoveCell();

  private:
    static std::size_t gridIndex(int x, int y) {
        return static_cast<std::size_t>(x) * kGridSide + static_cast<std::size_t>(y);
    }
};

}  // namespace maze

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "maze/active_cell_list.h"
#include "maze/reserved_array.h"
#include "maze/run_state.h"
#include "maze/settings.h"
#include "maze/walls_around.h"

namespace maze {

// A maze storage for areas far beyond the window's 128 x 128 grid: a grid of one bit a
// cell and a list of active cells that finds and removes its k-th entry in O(log n).
// It runs the same growing algorithm as the window's model, with 32-bit coordinates,
// list count and indices in place of the window's 8 and 16 bits; the attempt counter
// and the three 8-bit settings keep their width. For sizes that fit the window's grid,
// it gives the window's maze and final direction exactly.
class LargeMaze {
  public:
    using Count = std::uint32_t;
    struct CellPosition {
        std::uint32_t x;
        std::uint32_t y;
    };

    // The most cells a side may have.
    static constexpr std::uint32_t kMaxSide = 32768;
    // Sizes as the tool takes them: plain cell counts from 1 to kMaxSide.
    static constexpr SizeRule kSizeRule{false, kMaxSide};

    // Called now and then while a run carves, with the number of cells carved so far.
    using ProgressCallback = std::function<void(std::uint64_t carved)>;

    // One run: seed the reference generator with `seed`, make room for the area of
    // `settings`, fill it with walls and grow the corridors, starting from `start` (the
    // direction a run begins with is start.direction). Returns the state the run ends
    // with. `progress`, when set, is called after about every million carved cells.
    // Precondition: the area is 1..kMaxSide cells a side. Throws std::bad_alloc when
    // the area cannot be held.
    RunState generate(const GrowSettings& settings, std::uint32_t seed, RunState start = {},
                      const ProgressCallback& progress = {});

    std::uint32_t columns() const { return lastColumn_ + 1u; }
    std::uint32_t rows() const { return lastRow_ + 1u; }

    bool isWall(std::int64_t x, std::int64_t y) const {
        const std::size_t bit = bitIndex(x, y);
        return grid_[bit / 64] >> (bit % 64) & 1u;
    }

    // Writes row `y` of the area as text, '#' for a wall and '.' for a passage, into
    // out[0 .. columns()).
    void rowText(std::uint32_t y, char* out) const;

    // Storage operations of growMaze (see grow.h).
    void fillArea(std::uint32_t lastColumn, std::uint32_t lastRow);
    void setPassage(std::int64_t x, std::int64_t y) {
        const std::size_t bit = bitIndex(x, y);
        grid_[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
    }
    WallsAround wallsAround(int x, int y) const;
    void clearList();
    void appendCell(std::int64_t x, std::int64_t y) {
        list_.append(static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x));
    }
    Count cellCount() const { return list_.size(); }
    CellPosition selectCell(Count index) {
        const std::uint32_t packed = list_.select(index);
        return {packed & 0xFFFFu, packed >> 16};
    }
    void removeSelectedCell() { list_.removeSelected(); }

  private:
    // Two columns and two rows of margin on every side, so the 5 x 5 window around any
    // cell of the area can be read without a bounds test; margins stay clear.
    static constexpr std::size_t kMargin = 2;

    std::size_t bitIndex(std::int64_t x, std::int64_t y) const {
        return (static_cast<std::size_t>(y) + kMargin) * strideBits_ + static_cast<std::size_t>(x) +
               kMargin;
    }

    std::uint32_t lastColumn_ = 0;
    std::uint32_t lastRow_ = 0;
    // Random mode picks list entries anywhere, so the list must be indexed.
    bool indexedList_ = false;
    std::size_t strideBits_ = 0;
    ReservedArray<std::uint64_t> grid_;
    ActiveCellList list_;
};

inline WallsAround LargeMaze::wallsAround(int x, int y) const {
    // Row y + dy of the window starts at column x - 2, which is bit x of padded row
    // y + dy + 2. Rows are whole words long, so all five start at the same bit of a byte.
    const auto* first =
        reinterpret_cast<const unsigned char*>(grid_.data()) +
        (static_cast<std::size_t>(y) * strideBits_ + static_cast<std::size_t>(x)) / 8;
    const std::size_t strideBytes = strideBits_ / 8;
    WallsAround walls;
    for (std::size_t row = 0; row < 5; ++row) {
        std::memcpy(&walls.rows[row], first + row * strideBytes, sizeof walls.rows[row]);
    }
    walls.offset = static_cast<unsigned>(x) % 8;
    return walls;
}

}  // namespace maze

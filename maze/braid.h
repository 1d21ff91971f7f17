// Loops in a finished maze: a share of its dead ends each get one wall opened into a
// neighbouring corridor (a braid maze), so that there is more than one way.
#pragma once

#include <array>
#include <cstdint>

#include "maze/reference_random.h"

namespace maze {

// Opens walls at dead ends of `grid`, a maze as growMaze leaves it, and returns the loops
// the openings made.
//
// The dead ends are visited in reading order (row, then column) as the grid is at that
// moment, so a dead end that an earlier opening joined on is one no more. At each, one
// percentage draw (0..99) from `random`; below `percent` the dead end is braided: from a
// drawn direction (0..3: up, down, left, right, then on round the four in that order),
// the first wall beside it is opened whose cell beyond is a passage for which
// passageMayJoin(x, y) holds, whose other two neighbours are walls or such passages, and
// whose opening leaves no 2 x 2 block of cells all passage. An opened wall joining k
// passages makes k - 1 loops. A dead end with no such wall stays as it is. So 0 opens
// none and 100 tries every dead end.
//
// Grid: columns(), rows(), isWall(x, y) and setPassage(x, y) as in maze_analysis.h.
// passageMayJoin keeps the opening inside the maze's own cells: it must hold only for
// passages of the grown maze (no door, no cell outside its shape).
template <class Grid, class MayJoin>
std::uint64_t braidMaze(Grid& grid, std::uint8_t percent, ReferenceRandom& random,
                        MayJoin passageMayJoin) {
    static constexpr std::array<int, 4> kStepX{0, 0, -1, 1};
    static constexpr std::array<int, 4> kStepY{-1, 1, 0, 0};
    const std::int64_t columns = grid.columns();
    const std::int64_t rows = grid.rows();
    auto open = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < columns && y < rows && !grid.isWall(x, y) &&
               passageMayJoin(x, y);
    };
    auto wall = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < columns && y < rows && grid.isWall(x, y);
    };
    std::uint64_t opened = 0;
    for (std::int64_t y = 1; y + 1 < rows; ++y) {
        for (std::int64_t x = 1; x + 1 < columns; ++x) {
            if (grid.isWall(x, y) || !passageMayJoin(x, y))
                continue;
            int ways = 0;
            for (std::size_t d = 0; d < 4; ++d)
                ways += open(x + kStepX[d], y + kStepY[d]) ? 1 : 0;
            if (ways != 1)
                continue;
            if (random.percent() >= percent)
                continue;
            const unsigned first = random.direction();
            for (unsigned turn = 0; turn < 4; ++turn) {
                const std::size_t d = (first + turn) % 4;
                const std::int64_t wx = x + kStepX[d];
                const std::int64_t wy = y + kStepY[d];
                // Across the way: the other axis.
                const std::int64_t ax = kStepY[d];
                const std::int64_t ay = kStepX[d];
                if (!wall(wx, wy) || !open(wx + kStepX[d], wy + kStepY[d]))
                    continue;
                if (!(wall(wx + ax, wy + ay) || open(wx + ax, wy + ay)) ||
                    !(wall(wx - ax, wy - ay) || open(wx - ax, wy - ay)))
                    continue;
                bool block = false;
                for (const std::int64_t bx : {-1, 1}) {
                    for (const std::int64_t by : {-1, 1})
                        block = block ||
                                (open(wx + bx, wy) && open(wx, wy + by) && open(wx + bx, wy + by));
                }
                if (block)
                    continue;
                int joined = 0;
                for (std::size_t e = 0; e < 4; ++e)
                    joined += open(wx + kStepX[e], wy + kStepY[e]) ? 1 : 0;
                grid.setPassage(wx, wy);
                opened += static_cast<std::uint64_t>(joined - 1);
                break;
            }
        }
    }
    return opened;
}

}  // namespace maze

// Loops in a finished maze: a share of its dead ends each get one wall opened into a
// neighbouring corridor (a braid maze), so that there is more than one way.
#pragma once

#include <array>
#include <cstdint>

#include "maze/reference_random.h"

namespace maze {

// Opens walls at dead ends of `grid`, a maze as growMaze leaves it, until `percent` of
// its dead ends (rounded to the nearest) are gone, where it can, and returns the loops
// the openings made.
//
// A dead end is braided by opening, from a drawn direction (0..3: up, down, left, right,
// then on round the four in that order), the first wall beside it whose cell beyond is a
// passage for which passageMayJoin(x, y) holds, whose other two neighbours are walls or
// such passages, and whose opening leaves no 2 x 2 block of cells all passage. An opened
// wall joining k passages makes k - 1 loops, and takes away every dead end among them:
// one opening into another dead end takes two. A dead end with no such wall stays.
//
// The dead ends are visited in reading order (row, then column) as the grid is at that
// moment, with one percentage draw (0..99) from `random` at each: below `percent` it is
// braided. The draws spread the openings over the maze, and as some dead ends have no
// wall to open and some openings take two, they miss the share asked for: a second visit
// in reading order braids the dead ends still left, without draws, up to the share. So 0
// opens none, and 100 braids every dead end that has such a wall.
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
    auto ways = [&](std::int64_t x, std::int64_t y) {
        int count = 0;
        for (std::size_t d = 0; d < 4; ++d)
            count += open(x + kStepX[d], y + kStepY[d]) ? 1 : 0;
        return count;
    };
    // Calls visit(x, y) at each dead end in reading order, as long as it returns true.
    auto forEachDeadEnd = [&](auto visit) {
        for (std::int64_t y = 1; y + 1 < rows; ++y) {
            for (std::int64_t x = 1; x + 1 < columns; ++x) {
                if (grid.isWall(x, y) || !passageMayJoin(x, y) || ways(x, y) != 1)
                    continue;
                if (!visit(x, y))
                    return;
            }
        }
    };
    std::uint64_t deadEnds = 0;
    forEachDeadEnd([&](std::int64_t, std::int64_t) {
        ++deadEnds;
        return true;
    });
    const std::uint64_t wanted = (deadEnds * percent + 50) / 100;
    std::uint64_t gone = 0;
    std::uint64_t opened = 0;
    // Opens the first wall that may be opened beside the dead end at (x, y), if any.
    auto braidAt = [&](std::int64_t x, std::int64_t y) {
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
                    block =
                        block || (open(wx + bx, wy) && open(wx, wy + by) && open(wx + bx, wy + by));
            }
            if (block)
                continue;
            int joined = 0;
            for (std::size_t e = 0; e < 4; ++e) {
                const std::int64_t jx = wx + kStepX[e];
                const std::int64_t jy = wy + kStepY[e];
                if (!open(jx, jy))
                    continue;
                ++joined;
                gone += ways(jx, jy) == 1 ? 1 : 0;
            }
            grid.setPassage(wx, wy);
            opened += static_cast<std::uint64_t>(joined - 1);
            return;
        }
    };
    if (wanted == 0)
        return 0;
    forEachDeadEnd([&](std::int64_t x, std::int64_t y) {
        if (random.percent() < percent)
            braidAt(x, y);
        return gone < wanted;
    });
    if (gone < wanted) {
        forEachDeadEnd([&](std::int64_t x, std::int64_t y) {
            braidAt(x, y);
            return gone < wanted;
        });
    }
    return opened;
}

}  // namespace maze

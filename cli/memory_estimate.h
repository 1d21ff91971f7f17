// How much memory a maze of the large model takes, for the message of a run that could
// not get it.
#pragma once

#include <cstdint>

namespace cli {

// About the bytes a `columns` x `rows` maze takes: the grid, at one bit a cell with two
// cells of margin on every side and rows padded to 64 bits, and what the list of active
// cells takes at its longest, which is not known before the run. The list takes room as
// it grows, at most twice what it holds; measured with the default settings its room
// peaks at about a quarter of a byte a cell in last mode (a deep stack of the cells
// still growing) and a thirty-second of a byte in random mode (a hundredth of the cells
// ever added, in lines of 16 with a tree above), which the estimate takes.
std::uint64_t estimatedMazeBytes(std::uint32_t columns, std::uint32_t rows, bool randomMode);

// The same in MiB, rounded to the nearest and at least 1.
std::uint64_t estimatedMazeMebibytes(std::uint32_t columns, std::uint32_t rows, bool randomMode);

}  // namespace cli

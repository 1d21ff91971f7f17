// How much memory a maze of the large model takes, for the message of a run that could
// not get it.
#pragma once

#include <cstdint>

namespace cli {

// The bytes the engine's structures for a `columns` x `rows` maze take at most: the grid
// at one bit a cell with two cells of margin on every side and rows padded to 64 bits;
// the active list at 4 bytes an entry and up to one entry a cell; in random mode its
// index, one bit and 1/256 byte more an entry. An estimate of the largest need, not an
// exact count: the list rarely holds every cell.
std::uint64_t estimatedMazeBytes(std::uint32_t columns, std::uint32_t rows, bool randomMode);

// The same in MiB, rounded to the nearest and at least 1.
std::uint64_t estimatedMazeMebibytes(std::uint32_t columns, std::uint32_t rows, bool randomMode);

}  // namespace cli

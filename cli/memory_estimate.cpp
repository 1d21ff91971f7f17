#include "cli/memory_estimate.h"

#include <algorithm>

namespace cli {

std::uint64_t estimatedMazeBytes(std::uint32_t columns, std::uint32_t rows, bool randomMode) {
    constexpr std::uint64_t kMargin = 2;
    const std::uint64_t rowBits = (columns + 2 * kMargin + 63) / 64 * 64;
    const std::uint64_t gridBytes = (rows + 2 * kMargin) * rowBits / 8;
    const std::uint64_t cells = std::uint64_t{columns} * rows;
    const std::uint64_t listBytes = randomMode ? cells / 32 : cells / 4;
    return gridBytes + listBytes;
}

std::uint64_t estimatedMazeMebibytes(std::uint32_t columns, std::uint32_t rows, bool randomMode) {
    constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
    const std::uint64_t bytes = estimatedMazeBytes(columns, rows, randomMode);
    return std::max<std::uint64_t>(1, (bytes + kMebibyte / 2) / kMebibyte);
}

}  // namespace cli

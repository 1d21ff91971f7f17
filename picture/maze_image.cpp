#include "picture/maze_image.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace picture {

MazeGridView gridViewOf(const maze::LargeMaze& maze) {
    return MazeGridView{
        static_cast<int>(maze.columns()), static_cast<int>(maze.rows()),
        [&maze](int y, char* cells) { maze.rowText(static_cast<std::uint32_t>(y), cells); }};
}

std::uint64_t mazeImageBytes(std::uint32_t columns, std::uint32_t rows, int cellSize) {
    const std::uint64_t width = std::uint64_t{columns} * static_cast<std::uint64_t>(cellSize);
    const std::uint64_t height = std::uint64_t{rows} * static_cast<std::uint64_t>(cellSize);
    // A 1-bit row, padded to whole 32-bit words as QImage keeps it.
    const std::uint64_t bytesPerLine = (width + 31) / 32 * 4;
    return bytesPerLine * height;
}

QImage renderMazeImage(const MazeGridView& grid, int cellSize) {
    const std::int64_t width = std::int64_t{grid.columns} * cellSize;
    const std::int64_t height = std::int64_t{grid.rows} * cellSize;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return {};
    QImage image(grid.columns * cellSize, grid.rows * cellSize, QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({kWallRgb, kPassageRgb});

    // Every pixel row of a cell row is the same, so each cell row is drawn once into
    // its first pixel row and copied into the others. Format_Mono keeps the leftmost
    // pixel in the most significant bit; the padding bits stay 0 (wall).
    const auto bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    std::vector<char> cells(static_cast<std::size_t>(grid.columns));
    uchar* const bits = image.bits();
    for (int y = 0; y < grid.rows; ++y) {
        const int firstLine = y * cellSize;
        uchar* line = bits + static_cast<std::size_t>(firstLine) * bytesPerLine;
        std::memset(line, 0, bytesPerLine);
        grid.readRow(y, cells.data());
        for (int x = 0; x < grid.columns; ++x) {
            if (cells[static_cast<std::size_t>(x)] == '#')
                continue;
            for (int px = x * cellSize; px < (x + 1) * cellSize; ++px)
                line[px >> 3] = static_cast<uchar>(line[px >> 3] | (0x80u >> (px & 7)));
        }
        for (int i = 1; i < cellSize; ++i)
            std::memcpy(line + static_cast<std::size_t>(i) * bytesPerLine, line, bytesPerLine);
    }
    return image;
}

}  // namespace picture

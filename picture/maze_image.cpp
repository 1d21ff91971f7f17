#include "picture/maze_image.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace picture {

MazeGridView gridViewOf(const maze::MazeModel& model) {
    return MazeGridView{model.LastColumn + 1, model.LastRow + 1,
                        [&model](int x, int y) { return model.isWall(x, y); }};
}

QImage renderMazeImage(const MazeGridView& grid, int cellSize) {
    const std::int64_t width = std::int64_t{grid.columns} * cellSize;
    const std::int64_t height = std::int64_t{grid.rows} * cellSize;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({kWallRgb, kPassageRgb});

    // Every pixel row of a cell row is the same, so each cell row is drawn once into
    // its first pixel row and copied into the others. Format_Mono keeps the leftmost
    // pixel in the most significant bit; the padding bits stay 0 (wall).
    const auto bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < grid.rows; ++y) {
        const int firstLine = y * cellSize;
        uchar* line = image.scanLine(firstLine);
        std::memset(line, 0, bytesPerLine);
        for (int x = 0; x < grid.columns; ++x) {
            if (grid.isWall(x, y))
                continue;
            for (int px = x * cellSize; px < (x + 1) * cellSize; ++px)
                line[px >> 3] = static_cast<uchar>(line[px >> 3] | (0x80u >> (px & 7)));
        }
        for (int i = 1; i < cellSize; ++i)
            std::memcpy(image.scanLine(firstLine + i), line, bytesPerLine);
    }
    return image;
}

}  // namespace picture

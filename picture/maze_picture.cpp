#include "picture/maze_picture.h"

#include <algorithm>

namespace picture {

void MazePicture::reserve() {
    if (exists_)
        return;
    if (image_.isNull())
        image_ = QImage(kSide, kSide, QImage::Format_RGB32);
    image_.fill(kPassageRgb);
}

void MazePicture::createIfMissing() {
    if (exists_)
        return;
    reserve();
    exists_ = true;
}

void MazePicture::paintCell(int x, int y, maze::CellColour colour) {
    createIfMissing();
    const QRgb value = colour == maze::CellColour::Wall ? kWallRgb : kPassageRgb;
    const int left = x * kCellSide;
    const int top = y * kCellSide;
    // A run paints every cell of its area at least once, 8192 of them for the default
    // maze, so the rows are written directly rather than pixel by pixel, through one
    // bits() call (each call checks whether the image must be copied first).
    uchar* const bits = image_.bits();
    const qsizetype bytesPerLine = image_.bytesPerLine();
    for (int row = top; row < top + kCellSide; ++row) {
        auto* line = reinterpret_cast<QRgb*>(bits + row * bytesPerLine) + left;
        std::fill_n(line, kCellSide, value);
    }
}

void MazePicture::clearPicture(const maze::PixelRect& rect) {
    createIfMissing();
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, kSide);
    const int bottom = std::min(rect.bottom, kSide);
    if (left < right) {
        for (int row = top; row < bottom; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
            std::fill(line + left, line + right, kPassageRgb);
        }
    }
    if (showNow_)
        showNow_();
}

}  // namespace picture

#pragma once

#include <QImage>
#include <QRgb>
#include <functional>

#include "maze/cell_painter.h"
#include "picture/colours.h"

namespace picture {

// The window's 600 x 600 maze picture. Cell (X, Y) is the square of pixel columns
// 4X..4X+3 and rows 4Y..4Y+3: blue for a wall, white for a passage. The image does
// not exist until the first drawing, which creates it all white; from then on it
// keeps its pixels between runs.
//
// Painting a cell only changes the image. Showing it is the view's business: the
// one exception is clearPicture, which must show the white picture before the
// settings are converted, so it calls the hook the view sets.
class MazePicture final : public maze::CellPainter {
  public:
    static constexpr int kSide = 600;
    static constexpr int kCellSide = maze::kCellPixels;
    // The most cells that fit along a side.
    static constexpr int kCellsPerSide = kSide / kCellSide;

    // `showNow` is called at the end of every clearPicture, after the pixels are
    // white; it must put the picture on the screen before it returns.
    void setShowNow(std::function<void()> showNow) { showNow_ = std::move(showNow); }

    // False until the first drawing.
    bool exists() const { return exists_; }

    // Allocates the image's memory and writes it once, ahead of the first drawing, so
    // that the first run does not pay for fresh memory pages (about 5 ms here, where
    // the run itself takes 1 ms). The picture still does not exist afterwards. Does
    // nothing once it exists.
    void reserve();

    // The picture in Format_RGB32. Precondition: exists().
    const QImage& image() const { return image_; }

    // Fills the square of cell (x, y) with the wall or passage colour.
    // Precondition: 0 <= x, y < kCellsPerSide.
    void paintCell(int x, int y, maze::CellColour colour) override;

    // Fills `rect` (right and bottom exclusive), clipped to the picture, with white,
    // then calls the show hook. An empty or fully outside rectangle changes no pixel
    // but the picture is still shown.
    void clearPicture(const maze::PixelRect& rect) override;

  private:
    void createIfMissing();

    QImage image_;
    bool exists_ = false;
    std::function<void()> showNow_;
};

}  // namespace picture

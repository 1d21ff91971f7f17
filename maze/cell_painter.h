#pragma once

#include <cstdint>

namespace maze {

enum class CellColour : std::uint8_t { Wall, Passage };

// The side of a cell's square in the window's picture, in pixels. Picture files are drawn
// at it unless asked otherwise, so that the tool's picture of a maze is the window's.
inline constexpr int kCellPixels = 4;

// A rectangle in picture pixels; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a generation on the window's model shows its cells. The picture, a test
// recorder and a painter that draws nothing all sit behind it.
class CellPainter {
  public:
    virtual ~CellPainter() = default;

    // Shows cell (x, y) in `colour`. Called the moment the cell's state is set.
    virtual void paintCell(int x, int y, CellColour colour) = 0;

    // Fills `rect`, clipped to the picture, with the passage colour and shows the
    // result at once.
    virtual void clearPicture(const PixelRect& rect) = 0;
};

// Paints nothing, for runs where only the grid matters.
class NullPainter final : public CellPainter {
  public:
    void paintCell(int, int, CellColour) override {}
    void clearPicture(const PixelRect&) override {}
};

}  // namespace maze

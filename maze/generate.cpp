#include "maze/generate.h"

#include "maze/grow.h"
#include "maze/reference_random.h"

namespace maze {
namespace {

// Shows a run on the window's picture: every cell of the filled area as wall, then each
// passage as it is set.
class PaintingObserver {
  public:
    explicit PaintingObserver(CellPainter& painter) : painter_(painter) {}

    void onWallsFilled(std::uint32_t lastColumn, std::uint32_t lastRow) {
        for (std::uint32_t x = 0; x <= lastColumn; ++x) {
            for (std::uint32_t y = 0; y <= lastRow; ++y)
                painter_.paintCell(static_cast<int>(x), static_cast<int>(y), CellColour::Wall);
        }
    }
    void onPassage(int x, int y) { painter_.paintCell(x, y, CellColour::Passage); }

  private:
    CellPainter& painter_;
};

}  // namespace

void generate(MazeModel& model, const SettingsTexts& texts, const PixelRect& clearRect,
              CellPainter& painter, std::uint32_t seed) {
    ReferenceRandom random(seed);
    painter.clearPicture(clearRect);
    convertSettings(model.settings, texts, kWindowSizeRule);
    PaintingObserver observer(painter);
    model.run = growMaze(model, model.settings, random, observer, model.run);
}

}  // namespace maze

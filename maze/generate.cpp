#include "maze/generate.h"

#include "maze/grow.h"
#include "maze/reference_random.h"

namespace maze {

void Generate(MazeModel& model, const SettingsTexts& texts, const PixelRect& clearRect,
              CellPainter& painter, std::uint32_t seed, SizeRule sizeRule) {
    ReferenceRandom random(seed);
    painter.ClearPicture(clearRect);
    convertSettings(model, texts, sizeRule);
    growMaze(model, random, painter);
}

}  // namespace maze

#pragma once

#include <cstdint>

#include "maze/cell_painter.h"
#include "maze/maze_model.h"
#include "maze/settings.h"

namespace maze {

// The Generate command on the window's model, in this order: seed the reference
// generator with `seed`; ClearPicture(clearRect); convert the five texts (see
// convertSettings); fill the area with walls; place the start cell (1, 1); grow the
// corridors until no active cell is left. Every cell is painted as its state is set.
//
// `Direction` is not reset: the run starts from whatever the previous run left.
// Sizes whose cell count does not fit the 128 x 128 grid are refused by `sizeRule`
// (the window's rule wraps them at 256, so 257 is one column, like 1).
//
// Throws EConvertError when a text does not convert or gives a size that does not
// fit; the picture has then been cleared and nothing else is painted, and no grid
// byte has changed.
void Generate(MazeModel& model, const SettingsTexts& texts, const PixelRect& clearRect,
              CellPainter& painter, std::uint32_t seed, SizeRule sizeRule = kWindowSizeRule);

}  // namespace maze

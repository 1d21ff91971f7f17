#pragma once

#include <cstdint>

#include "maze/cell_painter.h"
#include "maze/library_export.h"
#include "maze/maze_model.h"
#include "maze/settings.h"

namespace maze {

// One press of the window's button, on the window's model, in this order: seed the reference
// generator with `seed`; clearPicture(clearRect); convert the five texts into
// model.settings (see convertSettings, kWindowSizeRule); fill the area with walls,
// painting each cell of it in column-major order; place the start cell (1, 1); grow the
// corridors until no active cell is left, painting each carved cell as it is carved.
//
// The run starts from model.run, the state the previous run left (so its first attempt
// may keep the previous run's last direction), and stores the state it ends with there.
// model.settings.randomCurrentMode is used as it is.
//
// Throws ConvertError when a text does not convert or gives a size that does not fit
// the 128 x 128 grid; the picture has then been cleared and nothing else is painted,
// and no grid byte has changed.
MAZEGEN_INTERNAL void generate(MazeModel& model, const SettingsTexts& texts,
                               const PixelRect& clearRect, CellPainter& painter,
                               std::uint32_t seed);

}  // namespace maze

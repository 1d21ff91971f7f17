#pragma once

#include <optional>
#include <string>

#include "formats/row_source.h"
#include "maze/cell_painter.h"
#include "maze/colours.h"
#include "maze/library_export.h"

namespace formats {

struct PngStyle {
    // Pixels a cell, along each side.
    int cellSize = maze::kCellPixels;
    maze::Palette colours;
    // Whether the rows may hold path cells; the palette then has a third colour.
    bool drawsPath = false;
};

// Writes the maze as an indexed-colour PNG of the fewest bits: 1 bit a pixel with the
// palette (wall, passage), or 2 bits with (wall, passage, path) when drawsPath. Cell
// (x, y) is the square of pixels x * cellSize .. (x + 1) * cellSize - 1 by the same
// rows. `metadata` goes into text chunks, one an entry, before the image data.
//
// The picture is encoded a pixel row at a time as the maze's rows are read, so memory
// stays a few rows of pixels at any size. Sides up to 2^31 - 1 pixels are written.
// Preconditions: 1 <= cellSize, and columns() * cellSize < 2^31.
// Returns the sink's reason when a write fails, or the encoder's when it fails.
MAZEGEN_INTERNAL std::optional<std::string> writePng(const RowSource& maze, const PngStyle& style,
                                                     const Metadata& metadata, ByteSink& sink,
                                                     const RowProgress& progress = {});

}  // namespace formats

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/row_source.h"
#include "maze/cell_painter.h"
#include "maze/colours.h"
#include "maze/library_export.h"

namespace formats {

// The longest side, in pixels, of a PNG the writer writes and the reader takes: PNG's own
// limit, 2^31 - 1. libpng refuses sides over a million pixels unless told otherwise.
inline constexpr std::uint32_t kPngMaxSide = 0x7fffffff;

struct PngStyle {
    // Pixels a cell, along each side.
    int cellSize = maze::kCellPixels;
    maze::Palette colours;
    // Whether the rows may hold path cells; the palette then has a third colour.
    bool drawsPath = false;
    // Whether cells outside a shape (kOutsideCell) are transparent rather than of the
    // passage colour; the palette then has a fourth entry, transparent.
    bool transparentOutside = false;
};

// Writes the maze as an indexed-colour PNG of the fewest bits: 1 bit a pixel with the
// palette (wall, passage), or 2 bits with (wall, passage, path) when drawsPath, and
// (wall, passage, path, outside) with a tRNS chunk making the last transparent when
// transparentOutside. Cells outside a shape take the passage's entry otherwise. Cell
// (x, y) is the square of pixels x * cellSize .. (x + 1) * cellSize - 1 by the same
// rows. `metadata` goes into text chunks, one an entry, before the image data.
//
// The picture is encoded a pixel row at a time as the maze's rows are read. A cell's
// first row of pixels is stored unfiltered and the rows repeating it with filter Up (all
// zeros), deflated with zlib's run-length strategy in pieces on up to two more threads,
// joined into one zlib stream (formats/parallel_deflate.h), a piece an IDAT chunk.
// Memory stays a few rows of pixels and a few pieces of 128 KiB at any size; a picture
// of one piece starts no thread. Sides up to kPngMaxSide pixels
// are written.
// Preconditions: 1 <= cellSize, and columns() * cellSize < 2^31.
// Returns the sink's reason when a write fails, or the encoder's when it fails.
MAZEGEN_INTERNAL std::optional<std::string> writePng(const RowSource& maze, const PngStyle& style,
                                                     const Metadata& metadata, ByteSink& sink,
                                                     const RowProgress& progress = {});

}  // namespace formats

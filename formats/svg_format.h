#pragma once

#include <optional>
#include <string>

#include "formats/png_format.h"
#include "formats/row_source.h"
#include "maze/cell_painter.h"
#include "maze/colours.h"

namespace formats {

struct SvgStyle {
    // User units a cell, along each side.
    int cellSize = maze::kCellPixels;
    maze::Palette colours;
    // Whether the solution's path element is written.
    bool drawsPath = false;
    // What the picture's <title> says, as plain text (escaped here).
    std::string title;
};

// Writes the maze as an SVG picture of columns() x rows() cells of cellSize user units
// (width, height and viewBox alike), drawn with crisp edges:
//   - a <title> of style.title and a <metadata> holding one element,
//     <mazegen:settings xmlns:mazegen="urn:x-mazegen:settings" key="value" .../>, with an
//     attribute for each metadata entry in order, its value percent-encoded
//     (formats/metadata_text.h) so that any bytes come back exactly;
//   - a rectangle of the passage colour under the whole maze;
//   - <path id="walls">: every wall cell, as strokes one cell wide along runs of cells
//     (formats/cell_segments.h), in the wall colour;
//   - when drawsPath, <path id="solution">: the path cells the same way, in the path
//     colour, an element of its own so an editor can hide it.
// Inside a <g transform="scale(cellSize)">, coordinates are in cells: small numbers,
// each move relative to the last point, so a 1024² maze takes little more than a byte a
// cell.
//
// Written a row at a time as the maze's rows are read (twice when drawsPath: walls,
// then path), so memory stays a few rows at any size. Precondition: 1 <= cellSize.
// Returns the sink's reason when a write fails; nothing more is written then.
std::optional<std::string> writeSvg(const RowSource& maze, const SvgStyle& style,
                                    const Metadata& metadata, ByteSink& sink,
                                    const RowProgress& progress = {});

// Where the settings begin in an SVG this writer made: the element's opening text.
inline constexpr std::string_view kSvgSettingsElement = "<mazegen:settings ";

}  // namespace formats

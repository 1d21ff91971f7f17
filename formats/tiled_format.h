// Maps for the Tiled map editor and the game engines that read its files: the same map
// in Tiled's JSON format (.tmj) and in its XML format (.tmx), as Tiled 1.8 writes them.
#pragma once

#include <optional>
#include <string>

#include "formats/row_source.h"
#include "maze/cell_painter.h"
#include "maze/colours.h"

namespace formats {

struct TiledStyle {
    // A tile's pixels along each side.
    int tileSize = maze::kCellPixels;
    // The colours of the wall, passage and solution tiles; the door tile takes the
    // passage's colour, as a door is drawn in a picture.
    maze::Palette colours;
    // The JSON map's tileset picture: the name of the PNG file in the map's folder that
    // holds it (writeTilesPicture), without a folder. Empty keeps the picture inside the
    // map as a data: URI, for a map with no folder (one written to standard output),
    // which Tiled 1.8 does not load but other readers may. Precondition: valid UTF-8.
    std::string pictureName;
};

// Writes an orthogonal map of columns() x rows() tiles of tileSize pixels, holding:
//  - the map properties: `metadata`, one string property an entry in its order, each
//    value as keptValue (formats/map_text.h) gives it, so that --like reads them back;
//  - one tileset "maze" embedded in the map, of four tiles with ids 0 wall, 1 passage,
//    2 solution, 3 door (CellCode), each with its kind as its type. In JSON its image is
//    the PNG of the four tiles side by side that writeTilesPicture writes, named by
//    style.pictureName (after "./" when it holds a ':', which Tiled would take for a
//    URL's scheme), or else inside the map as a data: URI. In TMX each tile has an
//    image of its own, a PNG as base64 data inside its <image> element, which Tiled
//    reads (it loads no data: URI, and JSON has no other place for image data);
//  - the tile layer "maze" (id 1), CSV-encoded, holding CellCode + 1 for each cell (gid
//    0 means no tile in Tiled), rows top first;
//  - the object group "doors and start" (id 2): one tile-sized rectangle object of type
//    "door" for each door (a passage in the outer ring), in row order, then one of type
//    "start" on the cell (1, 1) where the growth began, when it is a passage. An
//    object's x and y are its cell's top left corner in pixels.
// Memory stays a piece of about a megabyte plus the doors. Returns the sink's reason
// when a write fails, or the PNG encoder's when it fails.
// Precondition: 1 <= tileSize <= 64.
std::optional<std::string> writeTiledJson(const RowSource& maze, const TiledStyle& style,
                                          const Metadata& metadata, ByteSink& sink,
                                          const RowProgress& progress = {});
std::optional<std::string> writeTmx(const RowSource& maze, const TiledStyle& style,
                                    const Metadata& metadata, ByteSink& sink,
                                    const RowProgress& progress = {});

// Writes the JSON map's tileset picture: a PNG of four tiles of tileSize pixels side
// by side, wall, passage, solution and door (in the passage's colour), without text
// chunks, so that the same style gives the same bytes. Returns the sink's reason when a
// write fails, or the PNG encoder's when it fails.
// Precondition: 1 <= tileSize <= 64.
std::optional<std::string> writeTilesPicture(const TiledStyle& style, ByteSink& sink);

}  // namespace formats

#pragma once

#include <optional>
#include <string>

#include "formats/row_source.h"

namespace formats {

// Writes the maze as CSV: one line a row, ending in '\n', one number a cell, separated
// by ',': 0 wall, 1 passage, 2 passage on the solution, 3 door (a passage in the outer
// ring; see CellCode in formats/map_text.h). No header line. Memory stays a piece of
// about a megabyte at any size. Returns the sink's reason when a write fails; nothing
// more is written then.
std::optional<std::string> writeCsv(const RowSource& maze, ByteSink& sink,
                                    const RowProgress& progress = {});

}  // namespace formats

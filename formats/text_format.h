#pragma once

#include <optional>
#include <string>

#include "formats/row_source.h"

namespace formats {

// Writes the maze as text: one line a row, one character a cell ('#' wall, '.' passage,
// '+' solution), each line ending in '\n'. Rows are gathered into pieces of about a
// megabyte before they are written, so memory stays small at any size. Returns the
// sink's reason when a write fails; nothing more is written then.
std::optional<std::string> writeText(const RowSource& maze, ByteSink& sink,
                                     const RowProgress& progress = {});

}  // namespace formats

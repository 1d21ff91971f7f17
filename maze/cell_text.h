// The characters a maze's cells are written as, a row at a time: in the tool's text
// output, and between the engine and every writer of a picture.
#pragma once

namespace maze {

inline constexpr char kWallCell = '#';
inline constexpr char kPassageCell = '.';
// A passage on the drawn solution.
inline constexpr char kPathCell = '+';
// A cell outside the maze's shape (see cell_mask.h): no wall, no passage.
inline constexpr char kOutsideCell = ' ';

}  // namespace maze

#pragma once

#include <string>
#include <vector>

#include "maze/large_maze.h"
#include "maze/maze_model.h"

namespace maze::testing {

// The area of a maze as text rows from the top: '#' wall, '.' passage.
std::vector<std::string> gridRows(const MazeModel& model);
std::vector<std::string> gridRows(const LargeMaze& maze);

// What is wrong with a finished maze, or an empty text when nothing is: the outer ring
// is wall (apart from the start cell (1, 1) when the length or the width is 2), the
// passages form one tree containing (1, 1) when it lies in the area, and no 2 x 2
// block is all passage.
std::string structureFault(const std::vector<std::string>& rows);

}  // namespace maze::testing

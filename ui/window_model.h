#pragma once

#include "maze/maze_model.h"

namespace ui {

// The window's one maze model. It has static storage, lives for the whole process and
// is reused by every run, so the direction a run ends with carries over to the next
// run, as does the grid outside a smaller run's area.
maze::MazeModel& windowModel();

}  // namespace ui

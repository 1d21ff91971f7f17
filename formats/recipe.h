// How a maze was made: everything that makes the same file again, as the file keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/row_source.h"
#include "maze/colours.h"
#include "maze/direction.h"
#include "maze/library_export.h"
#include "maze/maze_analysis.h"
#include "maze/settings.h"

namespace formats {

struct MazeRecipe {
    // The program and its version, "mazegen-cli 0.1.0".
    std::string software;
    // The five settings as they make the maze in mazegen-cli.
    maze::SettingsTexts texts;
    bool randomMode = false;
    // The seed, the first one of a document of many mazes.
    std::uint32_t seed = 0;
    maze::Direction startDirection = maze::Direction::None;
    // The direction each maze's run ended with, one a maze.
    std::vector<maze::Direction> endDirections;
    maze::Openings openings = maze::Openings::None;
    bool solution = false;
    maze::Palette colours;
    // A picture's pixels (or user units) a cell; empty for a PDF.
    std::optional<int> cellSize;
    // A PDF's page as typed and count of mazes; empty for a picture.
    std::optional<std::string> page;
    std::optional<std::uint32_t> count;
};

// The recipe as a file's metadata, in this order: Software, length, width, continue,
// same-direction, attempts, mode, seed, direction, end-direction (one a maze, by blanks),
// openings, solution (yes or no), wall-colour, passage-colour, solution-colour, then
// page and count, or cell-size, where they are set.
MAZEGEN_INTERNAL Metadata metadataOf(const MazeRecipe& recipe);

}  // namespace formats

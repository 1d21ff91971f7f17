// How a maze was made: everything that makes the same maze again, as a file keeps it.
#pragma once

#include <cstdint>
#include <string>

#include "formats/row_source.h"
#include "maze/direction.h"
#include "maze/settings.h"

namespace formats {

struct MazeRecipe {
    // The program and its version, "mazegen-cli 0.1.0".
    std::string software;
    // The five settings as they make the maze in mazegen-cli.
    maze::SettingsTexts texts;
    bool randomMode = false;
    std::uint32_t seed = 0;
    maze::Direction startDirection = maze::Direction::None;
    maze::Direction endDirection = maze::Direction::None;
};

// The recipe as a file's metadata, in this order: Software, length, width, continue,
// same-direction, attempts, mode, seed, direction, end-direction.
Metadata metadataOf(const MazeRecipe& recipe);

}  // namespace formats

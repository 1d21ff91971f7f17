// Reads the reference mazes kept in tests/data/reference: header lines `key: value`
// (texts in single quotes), a blank line, then the grid rows of '#' and '.'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maze/direction.h"
#include "maze/settings.h"

namespace maze::testing {

struct ReferenceMaze {
    std::string name;
    SettingsTexts texts;
    bool randomMode = false;
    std::uint32_t seed = 0;
    Direction startDirection = Direction::None;
    Direction endDirection = Direction::None;
    std::vector<std::string> rows;
};

// Every file of the reference folder, sorted by name. Throws std::runtime_error on a
// file it cannot read.
std::vector<ReferenceMaze> loadReferenceMazes();

std::filesystem::path referenceFolder();

}  // namespace maze::testing

// What a run of mazegen-cli is asked to do, once its command line (and the file of --like)
// is read. The five settings stay texts here: the engine converts them exactly as the
// window does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/document.h"
#include "formats/format_table.h"
#include "maze/cell_painter.h"
#include "maze/colours.h"
#include "maze/direction.h"
#include "maze/maze_analysis.h"
#include "maze/settings.h"

namespace cli {

struct ToolOptions {
    maze::SettingsTexts texts;
    bool randomMode = false;
    // Empty: the clock seeds the run, and the tool tells which seed it took.
    std::optional<std::uint32_t> seed;
    maze::Direction direction = maze::Direction::None;
    // Empty when --format is not given: the output's name decides (see outputFormat).
    std::optional<formats::Format> format;
    // Empty: standard output (also for "-").
    std::string output;
    int cellSize = maze::kCellPixels;
    maze::Palette colours;
    // The page as typed (lower case) and as a size.
    std::string pageName = "a4";
    formats::PageSize page;
    // Mazes in the document, seeds seed, seed + 1, ...
    std::uint32_t count = 1;
    // Whether the solution is drawn (in a PDF: on answer pages after the mazes).
    bool solution = false;
    // Doors in the outer wall; --solution without them gives corners.
    maze::Openings openings = maze::Openings::None;
    // Whether a graph's edges list their cells.
    bool graphCells = false;
    // Where the statistics go: empty for none, "-" for standard output.
    std::string statistics;
    // --like: the file the settings were taken from, and its format, which is the
    // output's when neither --format nor the output's name says.
    std::string like;
    std::optional<formats::Format> likeFormat;

    // The options given on the command line, each by its row's name with the name it was
    // typed as: {"length", "--columns"}. Messages name an option as it was typed.
    std::vector<std::pair<std::string_view, std::string>> typed;

    // The name `row` was typed as ("--columns"), or empty when it was not typed.
    std::string_view typedAs(std::string_view row) const {
        for (const auto& [name, spelled] : typed) {
            if (name == row)
                return spelled;
        }
        return {};
    }
};

// The format a run writes: --format when given, otherwise the one the output's name ends
// in (formats::formatOfName), otherwise the --like file's, otherwise text.
formats::Format outputFormat(const ToolOptions& options);

}  // namespace cli

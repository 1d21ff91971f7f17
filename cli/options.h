// The tool's command line: what it asks for, read with CLI11. The five settings stay
// texts here; the engine converts them exactly as the window does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maze/direction.h"
#include "maze/maze_analysis.h"
#include "maze/settings.h"

namespace cli {

enum class OutputFormat { Text, Png };

inline constexpr int kMinCellSize = 1;
inline constexpr int kMaxCellSize = 64;
inline constexpr int kDefaultCellSize = 4;

struct ToolOptions {
    maze::SettingsTexts texts;
    bool randomMode = false;
    // Empty: the clock seeds the run, and the tool tells which seed it took.
    std::optional<std::uint32_t> seed;
    maze::Direction direction = maze::Direction::None;
    // Empty when --format is not given: the output's name decides (see outputFormat).
    std::optional<OutputFormat> format;
    // Empty: standard output (also for "-").
    std::string output;
    int cellSize = kDefaultCellSize;
    // Doors in the outer wall; --solution without --openings gives corners.
    maze::Openings openings = maze::Openings::None;
    // Draw the path from door to door.
    bool solution = false;
    // Where the statistics go: empty for none, "-" for standard output.
    std::string statistics;
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    ToolOptions options;
    // For UsageError: what is wrong, one line without the program's name, naming the
    // option as it was typed ("unrecognized option '--size'").
    std::string error;
};

// Reads `arguments` (the first is the program's name and is ignored). --help and
// --version win over everything else that parses. A value may follow its option after a
// space or after '=' (also when it starts with '-'); a later value of an option replaces
// an earlier one. An unknown option (with the nearest known one suggested when one is
// near), a missing value, an argument that is no option, an empty --output or a wrong
// value of --mode, --seed, --direction, --format, --cell-size or --openings is a usage
// error, and so are statistics on standard output when the maze goes there too. The
// settings texts are taken as they are, whatever they hold.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The full help, as --help prints it: synopsis, description, options, notes; every line
// fits 80 columns.
std::string helpText();

// "mazegen-cli <version>\n", as --version prints it.
std::string versionText();

// The format a run writes: --format when given, otherwise png for an output whose name
// ends in ".png", and text for any other name and for standard output.
OutputFormat outputFormat(const ToolOptions& options);

// Whether a format is binary, and so refused on a terminal.
bool isBinary(OutputFormat format);

// The option that gives `setting`, for messages: "--length".
std::string_view optionOf(maze::Setting setting);

}  // namespace cli

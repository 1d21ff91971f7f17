// The tool's command line: what it asks for, read with CLI11. The five settings stay
// texts here; the engine converts them exactly as the window does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pdf_writer.h"
#include "formats/png_format.h"
#include "maze/colours.h"
#include "maze/direction.h"
#include "maze/maze_analysis.h"
#include "maze/settings.h"

namespace cli {

enum class OutputFormat { Text, Png, Svg, Pdf };

inline constexpr int kMinCellSize = 1;
inline constexpr int kMaxCellSize = 64;
inline constexpr int kDefaultCellSize = 4;
inline constexpr std::uint32_t kMaxCount = 1000;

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
    maze::Palette colours;
    // The page as typed (lower case) and as a size.
    std::string pageName = "a4";
    formats::PageSize page;
    // Mazes in the document, seeds seed, seed + 1, ...; above 1 only for a PDF.
    std::uint32_t count = 1;
    // Whether the solution is drawn (in a PDF: on answer pages after the mazes).
    bool solution = false;
    // Doors in the outer wall; --solution without them gives corners.
    maze::Openings openings = maze::Openings::None;
    // Where the statistics go: empty for none, "-" for standard output.
    std::string statistics;
    // --like: the file the settings were taken from, and its format, which is the
    // output's when neither --format nor the output's name says.
    std::string like;
    std::optional<OutputFormat> likeFormat;
};

struct CommandLine {
    // UsageError: the command line is wrong; LikeError: the file of --like is.
    enum class Action { Run, ShowHelp, ShowVersion, UsageError, LikeError };
    Action action = Action::Run;
    ToolOptions options;
    // For UsageError and LikeError: what is wrong, one line without the program's name,
    // naming the option as it was typed ("unrecognized option '--size'") or the file
    // ("--like: 'x.png' holds no mazegen settings").
    std::string error;
};

// Reads `arguments` (the first is the program's name and is ignored). --help and
// --version win over everything else that parses. A value may follow its option after a
// space or after '=' (also when it starts with '-'); a later value of an option replaces
// an earlier one. An unknown option (with the nearest known one suggested when one is
// near), a missing value, an argument that is no option, an empty --output, a wrong
// value of --mode, --seed, --direction, --format, --cell-size, --openings, a colour,
// --page or --count, a count above 1 for a format other than PDF, or statistics on
// standard output beside the maze is a usage error. The settings texts are taken as
// they are, whatever they hold. --solution without --openings gives corner doors.
//
// --like FILE reads the metadata a PNG, SVG or PDF of the tool (or the window's dragged
// PNG) keeps
// (formats/metadata_reader.h) and takes from it every option not given beside it: the
// five settings, mode, seed, direction, openings, solution, colours, cell size, page
// and count. A file that cannot be read, holds no such metadata or holds a value its
// option refuses is a LikeError.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The full help, as --help prints it: synopsis, description, options, notes; every line
// fits 80 columns.
std::string helpText();

// "mazegen-cli <version>\n", as --version prints it.
std::string versionText();

// The format a run writes: --format when given, otherwise png, svg, pdf or text for an
// output whose name ends in ".png", ".svg", ".pdf" or ".txt", otherwise the --like file's
// format, and text for any other name and for standard output.
OutputFormat outputFormat(const ToolOptions& options);

// The command that makes maze `seed` of these options again, as a person types it into
// a shell: "mazegen-cli --length 128 --width 64 --continue 50 --same-direction 30
// --attempts 10 --mode last --seed 7 --direction none", every setting given and the
// openings where there are doors, each value quoted as the shell needs
// (formats::shellWord), so ASCII whatever the texts hold.
std::string commandFor(const ToolOptions& options, std::uint32_t seed);

// Whether a format is binary, and so refused on a terminal.
bool isBinary(OutputFormat format);

// The option that gives `setting`, for messages: "--length".
std::string_view optionOf(maze::Setting setting);

}  // namespace cli

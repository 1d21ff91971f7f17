// mazegen-cli: runs the window's Generate command without a display and writes the
// maze as text or as a PNG picture.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <ostream>

#include "cli/options.h"
#include "maze/maze_model.h"
#include "maze/settings.h"

namespace cli {

// The tool's sizes are plain cell counts: 257 is refused, not wrapped as in the window.
inline constexpr maze::SizeRule kToolSizeRule{false, 128};

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitBadInput = 2;

// Runs the tool with `arguments` (the first is the program's name; see options.h):
// generates one maze on a fresh model and writes it to `out` or to the --output file.
//  - --help, --version: the text on `out`, status 0.
//  - a usage error: "mazegen-cli: <what>" and the short usage on `err`, status 2.
//  - a settings text that does not convert or gives a size outside 1..128: the
//    engine's message on `err`, status 2; nothing is written, not even to --output.
//  - unseeded: "seed: N" on `err` once the maze is made, so it can be made again.
//  - a write failure: "mazegen-cli: cannot write '<file>': <reason>" on `err`,
//    status 1; an existing --output file is left as it was.
// Needs a QCoreApplication (no display).
int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err);

// The finished area as text: one line per row from the top, one character per cell
// from the left, '#' wall and '.' passage, every line ending in '\n'.
QByteArray mazeText(const maze::MazeModel& model);

// The finished area as a PNG file (see picture::renderMazeImage), with the settings,
// the seed and the directions at the start and at the end of the run as text chunks
// "length", "width", "continue", "same-direction", "attempts", "mode", "seed",
// "direction", "end-direction", and "Software". Returns an empty array, with the
// reason in `error`, when the picture cannot be made.
QByteArray mazePng(const maze::MazeModel& model, const ToolOptions& options, std::uint32_t seed,
                   QString& error);

}  // namespace cli

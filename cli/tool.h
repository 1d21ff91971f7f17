// mazegen-cli: grows one maze on the large model, as the window would from the same
// settings, seed and starting direction, and writes it as text or as a PNG picture.
#pragma once

#include <QStringList>
#include <ostream>

#include "cli/options.h"

namespace cli {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitBadInput = 2;

// Runs the tool with `arguments` (the first is the program's name; see options.h):
// generates one maze on a fresh large model and writes it to `out` or to the --output
// file, row by row as it goes.
//  - --help, --version: the text on `out`, status 0.
//  - a usage error: "mazegen-cli: <what>" and the short usage on `err`, status 2.
//  - a settings text that does not convert or gives a size outside 1..32768: the
//    engine's message on `err`, status 2; nothing is written, not even to --output.
//  - a PNG picture larger than an image can be or than the memory available: what it
//    would take on `err`, status 2; nothing is written.
//  - unseeded: "seed: N" on `err` before the maze is made, so it can be made again.
//  - a write failure: "mazegen-cli: cannot write '<file>': <reason>" on `err`,
//    status 1; an existing --output file is left as it was.
//  - `errIsTerminal`: a run that takes more than a second shows its progress on `err`.
// Needs a QCoreApplication (no display).
int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err,
            bool errIsTerminal = false);

}  // namespace cli

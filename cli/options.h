// The tool's command line: what it asks for, read with QCommandLineParser. The five
// settings stay texts here; the engine converts them exactly as the window does.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "maze/direction.h"
#include "maze/settings.h"

namespace cli {

enum class OutputFormat { Text, Png };

inline constexpr int kMinCellSize = 1;
inline constexpr int kMaxCellSize = 64;

struct ToolOptions {
    maze::SettingsTexts texts;
    bool randomMode = false;
    // Empty: the clock seeds the run, and the tool tells which seed it took.
    std::optional<std::uint32_t> seed;
    maze::Direction direction = maze::Direction::None;
    OutputFormat format = OutputFormat::Text;
    // Empty (not given) or "-": standard output.
    QString output;
    int cellSize = 4;
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    ToolOptions options;
    // For UsageError: what is wrong, one sentence for the user.
    QString error;
};

// Reads `arguments` (the first is the program's name and is ignored). --help and
// --version win over everything else that parses; an unknown option, a missing value,
// a positional argument, an empty --output or a wrong value of --mode, --seed,
// --direction, --format or --cell-size is a usage error. The settings texts are taken
// as they are, whatever they hold. Needs a QCoreApplication.
CommandLine parseCommandLine(const QStringList& arguments);

// The full help, as --help prints it: synopsis, description, options, notes.
QString helpText();

// The synopsis and a pointer to --help, printed after a usage error.
QString shortUsage();

}  // namespace cli

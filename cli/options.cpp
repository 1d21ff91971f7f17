#include "cli/options.h"

#include "maze/large_maze.h"

#include <QCommandLineParser>
#include <initializer_list>

namespace cli {
namespace {

const QString kSynopsis = QStringLiteral(
    "Usage: mazegen-cli [--length TEXT] [--width TEXT] [--continue TEXT]\n"
    "                   [--same-direction TEXT] [--attempts TEXT] [--mode last|random]\n"
    "                   [--seed N] [--direction none|up|down|left|right]\n"
    "                   [--format text|png] [--output FILE] [--cell-size N]\n");

const QString kDescription = QStringLiteral(
    "Makes one random corridor maze exactly as the mazegen window does from the same\n"
    "settings, seed and starting direction, and writes it as text or as a PNG picture.\n"
    "Beyond the window's 128 x 128 cells it grows far larger mazes the same way.\n");

const QString kNotes = QStringLiteral(
    "\n"
    "The five settings are read like the window's boxes: an integer in decimal or in\n"
    "hexadecimal ($1F, x1F, 0x1F), with leading spaces and one sign allowed; the\n"
    "percentages and the attempts keep their low 8 bits. A value may follow its option\n"
    "after a space or after '=', also when it starts with '-': --continue=-1.\n"
    "A PNG keeps the settings, the seed and the starting and final directions as text\n"
    "chunks, so it tells how to make it again.\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written, 2 a setting or an\n"
    "argument is wrong.\n");

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, "Shows this help."};
    QCommandLineOption version{"version", "Shows the program's version."};
    QCommandLineOption length{
        "length",
        QString("Cells in length (columns), 1 to %1. Default: 128.").arg(maze::LargeMaze::kMaxSide),
        "TEXT"};
    QCommandLineOption width{
        "width",
        QString("Cells in width (rows), 1 to %1. Default: 64.").arg(maze::LargeMaze::kMaxSide),
        "TEXT"};
    QCommandLineOption continuePercent{
        "continue",
        "Random mode: percent chance that the newest corridor cell stays the current one. "
        "Default: 50.",
        "TEXT"};
    QCommandLineOption sameDirection{
        "same-direction",
        "Percent chance that a cell's first attempt keeps the corridor's direction. Default: 30.",
        "TEXT"};
    QCommandLineOption attempts{
        "attempts",
        "Attempts a current corridor cell gets before it is given up (0 means 256). Default: 10.",
        "TEXT"};
    QCommandLineOption mode{
        "mode",
        "How the current corridor cell is chosen: last (always the newest) or random. "
        "Default: last.",
        "MODE"};
    QCommandLineOption seed{
        "seed",
        "Seed of the random generator, 0 to 4294967295. Default: taken from the clock and "
        "printed on standard error as 'seed: N'.",
        "N"};
    QCommandLineOption direction{
        "direction",
        "Corridor direction at the start of the run: none, up, down, left or right. "
        "Default: none.",
        "DIRECTION"};
    QCommandLineOption format{
        "format",
        "text (one line per row, '#' wall, '.' passage) or png (walls blue, passages white). "
        "Default: text.",
        "FORMAT"};
    QCommandLineOption output{
        "output",
        "File to write (- for standard output); it is replaced only once the new one is "
        "complete. Default: standard output.",
        "FILE"};
    QCommandLineOption cellSize{"cell-size", "Pixels per cell in a PNG, 1 to 64. Default: 4.", "N"};

    Parser() {
        parser.setApplicationDescription(kDescription);
        for (const QCommandLineOption* option :
             {&help, &version, &length, &width, &continuePercent, &sameDirection, &attempts, &mode,
              &seed, &direction, &format, &output, &cellSize}) {
            parser.addOption(*option);
        }
    }
};

QString invalidValue(const QString& value, const QString& option, const QString& expected) {
    return QStringLiteral("Invalid value '%1' for --%2: expected %3.").arg(value, option, expected);
}

// Decimal digits only: no sign, no blanks, no hexadecimal, so that a seed reads the same
// everywhere.
std::optional<std::uint64_t> plainNumber(const QString& text, std::uint64_t max) {
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    Parser p;
    CommandLine result;
    auto fail = [&result](QString error) {
        result.action = CommandLine::Action::UsageError;
        result.error = std::move(error);
        return result;
    };
    if (!p.parser.parse(arguments))
        return fail(p.parser.errorText());
    if (p.parser.isSet(p.help)) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    if (!p.parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.")
                        .arg(p.parser.positionalArguments().constFirst()));

    ToolOptions& options = result.options;
    auto text = [&p](const QCommandLineOption& option, std::string& target) {
        if (p.parser.isSet(option))
            target = p.parser.value(option).toStdString();
    };
    text(p.length, options.texts.length);
    text(p.width, options.texts.width);
    text(p.continuePercent, options.texts.continuePercent);
    text(p.sameDirection, options.texts.sameDirectionPercent);
    text(p.attempts, options.texts.attemptLimit);

    if (p.parser.isSet(p.mode)) {
        const QString mode = p.parser.value(p.mode);
        if (mode != QLatin1String("last") && mode != QLatin1String("random"))
            return fail(invalidValue(mode, "mode", "last or random"));
        options.randomMode = mode == QLatin1String("random");
    }
    if (p.parser.isSet(p.seed)) {
        const QString seed = p.parser.value(p.seed);
        const auto value = plainNumber(seed, 4294967295u);
        if (!value)
            return fail(invalidValue(seed, "seed", "a whole number from 0 to 4294967295"));
        options.seed = static_cast<std::uint32_t>(*value);
    }
    if (p.parser.isSet(p.direction)) {
        const QString direction = p.parser.value(p.direction);
        const auto value = maze::directionFromName(direction.toStdString());
        if (!value)
            return fail(invalidValue(direction, "direction", "none, up, down, left or right"));
        options.direction = *value;
    }
    if (p.parser.isSet(p.format)) {
        const QString format = p.parser.value(p.format);
        if (format != QLatin1String("text") && format != QLatin1String("png"))
            return fail(invalidValue(format, "format", "text or png"));
        options.format = format == QLatin1String("png") ? OutputFormat::Png : OutputFormat::Text;
    }
    if (p.parser.isSet(p.output)) {
        options.output = p.parser.value(p.output);
        if (options.output.isEmpty())
            return fail(
                invalidValue(options.output, "output", "a file name, or - for standard output"));
    }
    if (p.parser.isSet(p.cellSize)) {
        const QString cellSize = p.parser.value(p.cellSize);
        const auto value = plainNumber(cellSize, kMaxCellSize);
        if (!value || *value < kMinCellSize)
            return fail(invalidValue(cellSize, "cell-size", "a whole number from 1 to 64"));
        options.cellSize = static_cast<int>(*value);
    }
    return result;
}

QString helpText() {
    // Qt lays out the option list; its own first line would name the program by the
    // path it was started with, so the synopsis replaces it.
    const Parser p;
    const QString generated = p.parser.helpText();
    const auto options = generated.indexOf(QLatin1String("Options:\n"));
    return kSynopsis + QLatin1Char('\n') + kDescription + QLatin1Char('\n') +
           generated.mid(options) + kNotes;
}

QString shortUsage() {
    return kSynopsis + QStringLiteral("Try 'mazegen-cli --help' for more information.\n");
}

}  // namespace cli

#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>

#include "maze/large_maze.h"
#include "mazegen_version.h"

namespace cli {
namespace {

// Help lines stay shorter than a terminal of 80 columns, which would wrap a full line.
constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kOptionColumn = 27;

const std::string kUsage = "Usage: mazegen-cli [OPTION]...\n";

const std::string kDescription =
    "Makes one random corridor maze exactly as the mazegen window does from the same "
    "settings, seed and starting direction, and writes it as text or as a PNG picture. "
    "Beyond the window's 128 x 128 cells it grows far larger mazes the same way.";

// Paragraphs of the notes after the option list.
const char* const kNotes[] = {
    "The five settings are read like the window's boxes: an integer in decimal or in "
    "hexadecimal ($1F, x1F, 0x1F), with leading spaces and one sign allowed; the percentages "
    "and the attempts keep their low 8 bits. A value may follow its option after a space or "
    "after '=', also when it starts with '-': --continue=-1.",
    "The maze is grown whole before anything is written. Text goes out row by row, a PNG a "
    "row of pixels at a time, so memory stays small at any size; a file is replaced only once "
    "the new one is complete. Without --format, an output name ending in .png gives a PNG and "
    "any other name text. A PNG keeps the settings, the seed and the starting and final "
    "directions as text chunks, so it tells how to make it again. A picture is not written to "
    "a terminal.",
    "A file is replaced in one step once the new one is complete, keeping its mode, owner and "
    "group as far as the user may set them; an interrupt leaves it as it was. A symbolic link is "
    "followed and the file it names is replaced. /dev/stdout, /dev/fd/N, devices and pipes are "
    "written in place. A file the user may not write, and one with several hard links (which a "
    "new file would part), are refused before the maze is made.",
    "Exit status: 0 done, 1 the output could not be written, 2 a setting or an argument is "
    "wrong.",
};

// Breaks `text` into lines of at most `width` characters at spaces.
std::vector<std::string> wrapWords(const std::string& text, std::size_t width) {
    std::vector<std::string> lines(1);
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        std::string& line = lines.back();
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(word);
        } else {
            line += line.empty() ? "" : " ";
            line += word;
        }
    }
    return lines;
}

std::string paragraph(const std::string& text) {
    std::string out;
    for (const std::string& line : wrapWords(text, kHelpWidth))
        out += line + "\n";
    return out;
}

// Lays the option list out as GNU tools do: "  -s, --seed=N" or "      --length=TEXT",
// the description wrapped in a column of its own.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string out = kUsage + paragraph(kDescription) + "\nOptions:\n";
        for (const CLI::Option* option : app->get_options())
            out += make_option(option, false);
        for (const char* note : kNotes)
            out += "\n" + paragraph(note);
        return out;
    }

    std::string make_option(const CLI::Option* option, bool) const override {
        std::string names;
        for (const std::string& name : option->get_snames())
            names += "-" + name + ", ";
        if (names.empty())
            names = "    ";
        names += "--" + option->get_lnames().front();
        if (!option->get_type_name().empty())
            names += "=" + option->get_type_name();
        std::string out = "  " + names;
        const auto lines = wrapWords(option->get_description(), kHelpWidth - kOptionColumn);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0 || out.size() + 2 > kOptionColumn)
                out += "\n";
            out.append(kOptionColumn - (i > 0 || out.back() == '\n' ? 0 : out.size()), ' ');
            out += lines[i];
        }
        return out + "\n";
    }
};

// Every option, as the parser and the help see it.
struct Parser {
    CLI::App app;
    maze::SettingsTexts texts;
    std::string mode, seed, direction, format, output, cellSize, openings, statistics;
    bool help = false;
    bool version = false;
    bool solution = false;
    std::vector<CLI::Option*> valued;

    Parser() : app(kDescription, "mazegen-cli") {
        const maze::SettingsTexts defaults;
        app.set_help_flag();
        app.allow_extras();
        app.formatter(std::make_shared<HelpFormatter>());
        app.add_flag("-h,--help", help, "Shows this help.");
        app.add_flag("-V,--version", version, "Shows the program's version.");
        const std::string sides = std::to_string(maze::LargeMaze::kMaxSide);
        value("--length", texts.length, "TEXT",
              "Cells in length (columns), 1 to " + sides + ". Default: " + defaults.length + ".");
        value("--width", texts.width, "TEXT",
              "Cells in width (rows), 1 to " + sides + ". Default: " + defaults.width + ".");
        value("--continue", texts.continuePercent, "TEXT",
              "Random mode: percent chance that the newest corridor cell stays the current one. "
              "Default: " +
                  defaults.continuePercent + ".");
        value("--same-direction", texts.sameDirectionPercent, "TEXT",
              "Percent chance that a cell's first attempt keeps the corridor's direction. "
              "Default: " +
                  defaults.sameDirectionPercent + ".");
        value("--attempts", texts.attemptLimit, "TEXT",
              "Attempts a current corridor cell gets before it is given up (0 means 256). "
              "Default: " +
                  defaults.attemptLimit + ".");
        value("--mode", mode, "MODE",
              "How the current corridor cell is chosen: last (always the newest) or random. "
              "Default: last.");
        value("-s,--seed", seed, "N",
              "Seed of the random generator, 0 to 4294967295. Default: taken from the clock and "
              "printed on standard error as 'seed: N'.");
        value("--direction", direction, "DIRECTION",
              "Corridor direction at the start of the run: none, up, down, left or right, or "
              "its initial. Default: none.");
        value("-f,--format", format, "FORMAT",
              "text (one line per row, '#' wall, '.' passage) or png (walls blue, passages "
              "white). Default: from the output's name, else text.");
        value("-o,--output", output, "FILE",
              "File to write (- for standard output). Default: standard output.");
        value("--cell-size", cellSize, "N",
              "Pixels per cell in a PNG, " + std::to_string(kMinCellSize) + " to " +
                  std::to_string(kMaxCellSize) + ". Default: " + std::to_string(kDefaultCellSize) +
                  ".");
        value("--openings", openings, "WHERE",
              "Doors in the outer wall: none, corners (left of the start cell, and far right "
              "or at the bottom) or longest (the two farthest apart). Default: none.");
        app.add_flag("--solution", solution,
                     "Draws the path from door to door: '+' in text, red in a picture. Without "
                     "--openings the doors are at the corners.");
        value("--stats", statistics, "FILE",
              "Writes the maze's statistics to FILE as one JSON object (- for standard "
              "output, when the maze goes to a file).");
    }

    void value(const std::string& names, std::string& target, const std::string& type,
               const std::string& description) {
        valued.push_back(app.add_option(names, target, description)
                             ->type_name(type)
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    }

    // The option that takes a value under this long name ("--seed"), if any.
    const CLI::Option* valuedOption(const std::string& longName) const {
        for (const CLI::Option* option : valued) {
            if ("--" + option->get_lnames().front() == longName)
                return option;
        }
        return nullptr;
    }

    std::vector<std::string> longNames() const {
        std::vector<std::string> names;
        for (const CLI::Option* option : app.get_options())
            names.push_back("--" + option->get_lnames().front());
        return names;
    }
};

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "; did you mean --length?" for a long option that is a few edits from a known one or
// the start of one; nothing otherwise.
std::string suggestion(const std::string& typed, const std::vector<std::string>& known) {
    if (!typed.starts_with("--") || typed.size() < 4)
        return {};
    const std::string name = typed.substr(0, typed.find('='));
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& candidate : known) {
        std::size_t distance = editDistance(name, candidate);
        if (candidate.starts_with(name))
            distance = std::min<std::size_t>(distance, 1);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best.empty() ? std::string() : "; did you mean " + best + "?";
}

// Decimal digits only: no sign, no blanks, no hexadecimal, so that a number reads the
// same everywhere.
std::optional<std::uint64_t> plainNumber(const std::string& text, std::uint64_t max) {
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// A direction by its name or its initial (n, u, d, l, r), the form the window's re-run
// line uses where it is short of room.
std::optional<maze::Direction> directionOf(const std::string& text) {
    if (text.size() != 1)
        return maze::directionFromName(text);
    for (const auto direction : {maze::Direction::None, maze::Direction::Up, maze::Direction::Down,
                                 maze::Direction::Left, maze::Direction::Right}) {
        if (maze::directionName(direction).front() == text.front())
            return direction;
    }
    return std::nullopt;
}

std::string invalid(const std::string& option, const std::string& value,
                    const std::string& expected) {
    return option + ": '" + value + "' is not " + expected;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    Parser p;
    CommandLine result;
    auto fail = [&result](std::string error) {
        result.action = CommandLine::Action::UsageError;
        result.error = std::move(error);
        return result;
    };

    // "--name=value" is handed over as "--name" "value": CLI11 would take the next
    // argument for an empty value after '='.
    std::vector<std::string> split;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos &&
            p.valuedOption(argument.substr(0, equals)) != nullptr) {
            split.push_back(argument.substr(0, equals));
            split.push_back(argument.substr(equals + 1));
        } else {
            split.push_back(argument);
        }
    }
    std::reverse(split.begin(), split.end());
    try {
        p.app.parse(split);
    } catch (const CLI::ArgumentMismatch& error) {
        // The only mismatch possible here is an option given last without its value.
        const auto name = std::string(error.what()).substr(0, std::string(error.what()).find(':'));
        return fail("option '" + name + "' needs a value");
    } catch (const CLI::ParseError& error) {
        return fail(error.what());
    }
    if (p.help) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (p.version) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    bool afterDashes = false;
    for (const std::string& extra : p.app.remaining()) {
        if (extra == "--" && !afterDashes) {
            afterDashes = true;
            continue;
        }
        if (!afterDashes && extra.size() > 1 && extra.starts_with('-'))
            return fail("unrecognized option '" + extra + "'" + suggestion(extra, p.longNames()));
        return fail("unexpected argument '" + extra + "'");
    }

    ToolOptions& options = result.options;
    auto given = [&p](const char* name) { return p.app.get_option(name)->count() > 0; };
    if (given("--length"))
        options.texts.length = p.texts.length;
    if (given("--width"))
        options.texts.width = p.texts.width;
    if (given("--continue"))
        options.texts.continuePercent = p.texts.continuePercent;
    if (given("--same-direction"))
        options.texts.sameDirectionPercent = p.texts.sameDirectionPercent;
    if (given("--attempts"))
        options.texts.attemptLimit = p.texts.attemptLimit;

    if (given("--mode")) {
        if (p.mode != "last" && p.mode != "random")
            return fail(invalid("--mode", p.mode, "last or random"));
        options.randomMode = p.mode == "random";
    }
    if (given("--seed")) {
        const auto value = plainNumber(p.seed, 4294967295u);
        if (!value)
            return fail(invalid("--seed", p.seed, "a whole number from 0 to 4294967295"));
        options.seed = static_cast<std::uint32_t>(*value);
    }
    if (given("--direction")) {
        const auto value = directionOf(p.direction);
        if (!value) {
            return fail(invalid("--direction", p.direction,
                                "none, up, down, left or right, or its initial"));
        }
        options.direction = *value;
    }
    if (given("--format")) {
        if (p.format != "text" && p.format != "png")
            return fail(invalid("--format", p.format, "text or png"));
        options.format = p.format == "png" ? OutputFormat::Png : OutputFormat::Text;
    }
    if (given("--output")) {
        if (p.output.empty())
            return fail(invalid("--output", p.output, "a file name; use - for standard output"));
        options.output = p.output == "-" ? std::string() : p.output;
    }
    if (given("--cell-size")) {
        const auto value = plainNumber(p.cellSize, kMaxCellSize);
        if (!value || *value < kMinCellSize) {
            return fail(invalid("--cell-size", p.cellSize,
                                "a whole number from " + std::to_string(kMinCellSize) + " to " +
                                    std::to_string(kMaxCellSize)));
        }
        options.cellSize = static_cast<int>(*value);
    }
    if (given("--openings")) {
        const auto value = maze::openingsFromName(p.openings);
        if (!value)
            return fail(invalid("--openings", p.openings, "none, corners or longest"));
        options.openings = *value;
    }
    options.solution = p.solution;
    if (options.solution && options.openings == maze::Openings::None)
        options.openings = maze::Openings::Corners;
    if (given("--stats")) {
        if (p.statistics.empty())
            return fail(invalid("--stats", p.statistics, "a file name; use - for standard output"));
        if (p.statistics == "-" && options.output.empty()) {
            return fail(
                "--stats -: standard output already takes the maze; give the maze a file with "
                "-o");
        }
        options.statistics = p.statistics;
    }
    return result;
}

std::string helpText() {
    const Parser p;
    return p.app.help();
}

std::string versionText() {
    return "mazegen-cli " MAZEGEN_VERSION "\n";
}

OutputFormat outputFormat(const ToolOptions& options) {
    if (options.format)
        return *options.format;
    return options.output.ends_with(".png") ? OutputFormat::Png : OutputFormat::Text;
}

bool isBinary(OutputFormat format) {
    return format != OutputFormat::Text;
}

std::string_view optionOf(maze::Setting setting) {
    static constexpr std::array<std::string_view, 5> kOptions = {
        "--length", "--width", "--continue", "--same-direction", "--attempts"};
    return kOptions[static_cast<std::size_t>(setting)];
}

}  // namespace cli

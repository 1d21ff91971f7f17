#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "formats/colour.h"
#include "formats/metadata_reader.h"
#include "formats/metadata_text.h"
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
    "settings, seed and starting direction, and writes it as text, as a PNG or SVG picture, "
    "or as a PDF to print, which may hold a worksheet of many mazes with their answers. "
    "Beyond the window's 128 x 128 cells it grows far larger mazes the same way.";

// Paragraphs of the notes after the option list.
const char* const kNotes[] = {
    "The five settings are read like the window's boxes: an integer in decimal or in "
    "hexadecimal ($1F, x1F, 0x1F), with leading spaces and one sign allowed; the percentages "
    "and the attempts keep their low 8 bits. A value may follow its option after a space or "
    "after '=', also when it starts with '-': --continue=-1.",
    "The maze is grown whole before anything is written. Text goes out row by row, a PNG a "
    "row of pixels at a time and an SVG a row of cells at a time, so memory stays small at "
    "any size. Without --format, an output name ending in .png, .svg, .pdf or .txt gives that "
    "format; any other name, and standard output, give text, or with --like the format of its "
    "file. A picture or PDF keeps the settings, the seed, the starting and final directions, "
    "the colours and what is drawn, so that --like makes it again. It is not written to a "
    "terminal.",
    "A file is replaced in one step once the new one is complete, keeping its mode, owner and "
    "group as far as the user may set them; an interrupt leaves it as it was. A symbolic link is "
    "followed and the file it names is replaced. /dev/stdout, /dev/fd/N, devices and pipes are "
    "written in place. A file the user may not write, and one with several hard links (which a "
    "new file would part), are refused before the maze is made.",
    "A PDF page shows one maze scaled to fit with square cells, and under it the command "
    "that makes it again. A PDF takes mazes of up to 4096 x 4096 cells, and as many cells in "
    "all. A worksheet of 10 mazes with their answers: mazegen-cli --count 10 --solution -o "
    "sheet.pdf",
    "The statistics (--stats) are one JSON object a maze, on a line of its own: columns, rows, "
    "passages; the passage cells by their passage neighbours: isolated (0), dead_ends (1), "
    "straights and turns (2, opposite or at a right angle), junctions (3), crossroads (4); "
    "longest_straight and longest_path in cells; with doors solution_length, doors included; "
    "then the seed and the settings as typed.",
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

// Every option, as the parser and the help see it. Valued options keep their text by
// long name ("--seed"); the settings texts are taken as they are.
struct Parser {
    CLI::App app;
    std::map<std::string, std::string> values;
    bool help = false;
    bool version = false;
    bool solution = false;
    // Every option that takes a value, by long name.
    std::vector<std::pair<std::string, CLI::Option*>> valued;

    Parser() : app(kDescription, "mazegen-cli") {
        const maze::SettingsTexts defaults;
        app.set_help_flag();
        app.allow_extras();
        app.formatter(std::make_shared<HelpFormatter>());
        app.add_flag("-h,--help", help, "Shows this help.");
        app.add_flag("-V,--version", version, "Shows the program's version.");
        const std::string sides = std::to_string(maze::LargeMaze::kMaxSide);
        value("--length", "TEXT",
              "Cells in length (columns), 1 to " + sides + ". Default: " + defaults.length + ".");
        value("--width", "TEXT",
              "Cells in width (rows), 1 to " + sides + ". Default: " + defaults.width + ".");
        value("--continue", "TEXT",
              "Random mode: percent chance that the newest corridor cell stays the current one. "
              "Default: " +
                  defaults.continuePercent + ".");
        value("--same-direction", "TEXT",
              "Percent chance that a cell's first attempt keeps the corridor's direction. "
              "Default: " +
                  defaults.sameDirectionPercent + ".");
        value("--attempts", "TEXT",
              "Attempts a current corridor cell gets before it is given up (0 means 256). "
              "Default: " +
                  defaults.attemptLimit + ".");
        value("--mode", "MODE",
              "How the current corridor cell is chosen: last (always the newest) or random. "
              "Default: last.");
        value("-s,--seed", "N",
              "Seed of the random generator, 0 to 4294967295. Default: taken from the clock and "
              "printed on standard error as 'seed: N'.");
        value("--direction", "DIRECTION",
              "Corridor direction at the start of the run: none, up, down, left or right, or "
              "its initial. Default: none.");
        value("-f,--format", "FORMAT",
              "text (one line per row, '#' wall, '.' passage), png, svg or pdf. Default: from "
              "the output's name, else the format of the --like file, else text.");
        value("-o,--output", "FILE",
              "File to write (- for standard output). Default: standard output.");
        value("--cell-size", "N",
              "Pixels per cell in a PNG, user units per cell in an SVG, " +
                  std::to_string(kMinCellSize) + " to " + std::to_string(kMaxCellSize) +
                  ". Default: " + std::to_string(kDefaultCellSize) + ".");
        value("--wall-colour", "COLOUR",
              "Colour of the walls in a picture or PDF: #rrggbb, #rgb or a CSS colour name. "
              "Default: blue.");
        value("--passage-colour", "COLOUR", "Colour of the passages. Default: white.");
        value("--solution-colour", "COLOUR", "Colour of the solution's path. Default: red.");
        value("--page", "PAGE",
              "PDF page: a4, letter or WxHmm with sides of 50 to 2000 mm (148x210mm); "
              "margins are 15 mm. Default: a4.");
        value("--count", "N",
              "Mazes in a PDF, one a page, made from the seed and the seeds after it, 1 to " +
                  std::to_string(kMaxCount) + ". Default: 1.");
        value("--openings", "WHERE",
              "Doors in the outer wall: none, corners (left of the start cell, and far right "
              "or at the bottom) or longest (the two farthest apart). Default: none.");
        app.add_flag("--solution", solution,
                     "Draws the path from door to door ('+' in text), in a PDF on an answer page "
                     "for each maze after the mazes. Without --openings the doors are at the "
                     "corners.");
        value("--stats", "FILE",
              "Writes the maze's statistics to FILE as JSON (- for standard output, when the "
              "maze goes to a file).");
        value("--like", "FILE",
              "Makes the maze of FILE, a PNG, SVG or PDF that mazegen-cli wrote, again from the "
              "settings it keeps; options given beside it win.");
    }

    void value(const std::string& names, const std::string& type, const std::string& description) {
        const std::string longName = names.substr(names.find("--"));
        valued.emplace_back(longName, app.add_option(names, values[longName], description)
                                          ->type_name(type)
                                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    }

    // The option that takes a value under this long name ("--seed"), if any. A list of
    // our own: CLI11's lookup by name costs as much as a small maze.
    const CLI::Option* valuedOption(std::string_view longName) const {
        for (const auto& [name, option] : valued) {
            if (name == longName)
                return option;
        }
        return nullptr;
    }

    bool given(std::string_view longName) const { return valuedOption(longName)->count() > 0; }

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
    // One edit, or two where at least six letters were typed: "--size" is two edits from
    // "--like", but not a slip of the fingers.
    std::size_t bestDistance = name.size() - 2 >= 6 ? 3 : 2;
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

// The metadata keys --like takes, each the long name of its option without "--", in the
// order the options are checked.
constexpr std::string_view kLikeKeys[] = {
    "length",      "width",          "continue",        "same-direction", "attempts",
    "mode",        "seed",           "direction",       "openings",       "cell-size",
    "wall-colour", "passage-colour", "solution-colour", "page",           "count",
};

// The keys a file must hold for --like, besides "Software".
constexpr std::string_view kRequiredKeys[] = {
    "length", "width", "continue", "same-direction", "attempts", "mode", "seed", "direction",
};

// The options checked after parsing, in this order.
const char* const kCheckedOptions[] = {
    "--length",    "--width",    "--continue",    "--same-direction", "--attempts",
    "--mode",      "--seed",     "--direction",   "--format",         "--output",
    "--cell-size", "--openings", "--wall-colour", "--passage-colour", "--solution-colour",
    "--page",      "--count",    "--stats",
};

// Stores `text` as the value of `option` in `options`. Returns what the text is not,
// to finish "'<text>' is not ...", when it is wrong.
std::optional<std::string> applyValue(const std::string& option, const std::string& text,
                                      ToolOptions& options) {
    maze::SettingsTexts& texts = options.texts;
    if (option == "--length") {
        texts.length = text;
    } else if (option == "--width") {
        texts.width = text;
    } else if (option == "--continue") {
        texts.continuePercent = text;
    } else if (option == "--same-direction") {
        texts.sameDirectionPercent = text;
    } else if (option == "--attempts") {
        texts.attemptLimit = text;
    } else if (option == "--mode") {
        if (text != "last" && text != "random")
            return "last or random";
        options.randomMode = text == "random";
    } else if (option == "--seed") {
        const auto value = plainNumber(text, 4294967295u);
        if (!value)
            return "a whole number from 0 to 4294967295";
        options.seed = static_cast<std::uint32_t>(*value);
    } else if (option == "--direction") {
        const auto value = directionOf(text);
        if (!value)
            return "none, up, down, left or right, or its initial";
        options.direction = *value;
    } else if (option == "--format") {
        static constexpr std::pair<std::string_view, OutputFormat> kFormats[] = {
            {"text", OutputFormat::Text},
            {"png", OutputFormat::Png},
            {"svg", OutputFormat::Svg},
            {"pdf", OutputFormat::Pdf},
        };
        const auto found =
            std::find_if(std::begin(kFormats), std::end(kFormats),
                         [&text](const auto& format) { return format.first == text; });
        if (found == std::end(kFormats))
            return "text, png, svg or pdf";
        options.format = found->second;
    } else if (option == "--output") {
        if (text.empty())
            return "a file name; use - for standard output";
        options.output = text == "-" ? std::string() : text;
    } else if (option == "--cell-size") {
        const auto value = plainNumber(text, kMaxCellSize);
        if (!value || *value < kMinCellSize) {
            return "a whole number from " + std::to_string(kMinCellSize) + " to " +
                   std::to_string(kMaxCellSize);
        }
        options.cellSize = static_cast<int>(*value);
    } else if (option.ends_with("-colour")) {
        const auto colour = formats::parseColour(text);
        if (!colour)
            return "a colour (#rrggbb or a CSS name)";
        (option == "--wall-colour"      ? options.colours.wall
         : option == "--passage-colour" ? options.colours.passage
                                        : options.colours.path) = *colour;
    } else if (option == "--page") {
        const auto page = formats::parsePageSize(text);
        if (!page)
            return "a4, letter or WxHmm with sides of 50 to 2000 mm";
        options.page = *page;
        options.pageName = text;
        std::transform(
            options.pageName.begin(), options.pageName.end(), options.pageName.begin(),
            [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    } else if (option == "--openings") {
        const auto value = maze::openingsFromName(text);
        if (!value)
            return "none, corners or longest";
        options.openings = *value;
    } else if (option == "--stats") {
        if (text.empty())
            return "a file name; use - for standard output";
        options.statistics = text;
    } else if (option == "--count") {
        const auto value = plainNumber(text, kMaxCount);
        if (!value || *value < 1)
            return "a whole number from 1 to " + std::to_string(kMaxCount);
        options.count = static_cast<std::uint32_t>(*value);
    }
    return std::nullopt;
}

OutputFormat formatOf(formats::FileKind kind) {
    switch (kind) {
        case formats::FileKind::Png:
            return OutputFormat::Png;
        case formats::FileKind::Svg:
            return OutputFormat::Svg;
        case formats::FileKind::Pdf:
            break;
    }
    return OutputFormat::Pdf;
}

const std::string* entry(const formats::Metadata& metadata, std::string_view key) {
    for (const auto& [name, value] : metadata) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

// Whether two names given on the command line lead to one file: the same file where both
// exist already (links, "./" and ".." included), the same name otherwise.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return std::filesystem::path(a).lexically_normal() ==
           std::filesystem::path(b).lexically_normal();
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
    for (const std::string option : kCheckedOptions) {
        if (!p.given(option))
            continue;
        const std::string& text = p.values[option];
        if (const auto expected = applyValue(option, text, options))
            return fail(option + ": '" + text + "' is not " + *expected);
    }
    options.solution = p.solution;
    const bool countGiven = p.given("--count");

    if (p.given("--like")) {
        options.like = p.values["--like"];
        const std::string file = "'" + options.like + "'";
        auto likeFail = [&result](std::string error) {
            result.action = CommandLine::Action::LikeError;
            result.error = "--like: " + std::move(error);
            return result;
        };
        const formats::FileMetadata read = formats::readFileMetadata(options.like);
        if (read.outcome == formats::FileMetadata::Outcome::Unreadable)
            return likeFail("cannot read " + file + ": " + read.failure);
        const formats::Metadata& metadata = read.metadata;
        const std::string* software = entry(metadata, "Software");
        const bool complete =
            std::all_of(std::begin(kRequiredKeys), std::end(kRequiredKeys),
                        [&](std::string_view key) { return entry(metadata, key) != nullptr; });
        if (read.outcome != formats::FileMetadata::Outcome::Found || software == nullptr ||
            !software->starts_with("mazegen") || !complete)
            return likeFail(file + " holds no mazegen settings");
        for (const std::string_view key : kLikeKeys) {
            const std::string option = "--" + std::string(key);
            const std::string* value = entry(metadata, key);
            if (value == nullptr || p.given(option))
                continue;
            if (const auto expected = applyValue(option, *value, options)) {
                return likeFail(file + " holds " + std::string(key) + " '" + *value +
                                "', which is not " + *expected);
            }
        }
        if (const std::string* solution = entry(metadata, "solution"); solution && !p.solution) {
            if (*solution != "yes" && *solution != "no")
                return likeFail(file + " holds solution '" + *solution +
                                "', which is not yes or no");
            options.solution = *solution == "yes";
        }
        options.likeFormat = formatOf(read.kind);
        if (!countGiven && options.count > 1 && outputFormat(options) != OutputFormat::Pdf) {
            return likeFail(file + " holds " + std::to_string(options.count) +
                            " mazes, and only a PDF holds more than one; give --count 1 for "
                            "one of them");
        }
    }
    if (options.count > 1 && outputFormat(options) != OutputFormat::Pdf)
        return fail(
            "--count: more than one maze needs PDF output (-f pdf or an output name "
            "ending in .pdf)");
    if (options.solution && options.openings == maze::Openings::None)
        options.openings = maze::Openings::Corners;
    if (options.statistics == "-" && options.output.empty())
        return fail(
            "--stats -: standard output already takes the maze; give the maze a file with -o");
    // The statistics would replace the maze they describe.
    if (!options.statistics.empty() && options.statistics != "-" && !options.output.empty() &&
        sameFile(options.statistics, options.output))
        return fail("--stats: '" + options.statistics +
                    "' already takes the maze; give the statistics a file of their own");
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
    if (options.output.ends_with(".png"))
        return OutputFormat::Png;
    if (options.output.ends_with(".svg"))
        return OutputFormat::Svg;
    if (options.output.ends_with(".pdf"))
        return OutputFormat::Pdf;
    if (options.output.ends_with(".txt"))
        return OutputFormat::Text;
    return options.likeFormat.value_or(OutputFormat::Text);
}

std::string commandFor(const ToolOptions& options, std::uint32_t seed) {
    const maze::SettingsTexts& texts = options.texts;
    const std::pair<const char*, std::string> words[] = {
        {"--length", texts.length},
        {"--width", texts.width},
        {"--continue", texts.continuePercent},
        {"--same-direction", texts.sameDirectionPercent},
        {"--attempts", texts.attemptLimit},
        {"--mode", options.randomMode ? "random" : "last"},
        {"--seed", std::to_string(seed)},
        {"--direction", std::string(maze::directionName(options.direction))},
    };
    std::string command = "mazegen-cli";
    // A value that starts with '-' follows its option after '=', where it cannot be taken
    // for an option.
    for (const auto& [option, value] : words)
        command += std::string(" ") + option + (value.starts_with('-') ? "=" : " ") +
                   formats::shellWord(value);
    // The doors are part of the maze a file shows; the solution is drawn or not.
    if (options.openings != maze::Openings::None)
        command += " --openings " + std::string(maze::openingsName(options.openings));
    return command;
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

#include "cli/tool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "formats/colour.h"
#include "formats/metadata_text.h"
#include "formats/pdf_writer.h"
#include "formats/png_format.h"
#include "formats/svg_format.h"
#include "formats/text_format.h"
#include "maze/large_maze.h"
#include "maze/reference_random.h"
#include "mazegen_version.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli: ";

class MazeRows final : public formats::RowSource {
  public:
    explicit MazeRows(const maze::LargeMaze& maze) : maze_(maze) {}
    std::uint32_t columns() const override { return maze_.columns(); }
    std::uint32_t rows() const override { return maze_.rows(); }
    void readRow(std::uint32_t y, char* cells) const override { maze_.rowText(y, cells); }

  private:
    const maze::LargeMaze& maze_;
};

// What a file keeps about how it was made: the program, the settings as typed, the seed
// (the first one of a document of many), the directions each run started and ended
// with (one a maze, by blanks), the openings, whether the solution is drawn, the colours
// and what the format adds. --like reads it back (see parseCommandLine).
formats::Metadata metadataOf(const ToolOptions& options, OutputFormat format, std::uint32_t seed,
                             const std::vector<maze::Direction>& endDirections) {
    const maze::SettingsTexts& texts = options.texts;
    std::string ends;
    for (const maze::Direction direction : endDirections) {
        if (!ends.empty())
            ends += ' ';
        ends += maze::directionName(direction);
    }
    formats::Metadata metadata = {
        {"Software", "mazegen-cli " MAZEGEN_VERSION},
        {"length", texts.length},
        {"width", texts.width},
        {"continue", texts.continuePercent},
        {"same-direction", texts.sameDirectionPercent},
        {"attempts", texts.attemptLimit},
        {"mode", options.randomMode ? "random" : "last"},
        {"seed", std::to_string(seed)},
        {"direction", std::string(maze::directionName(options.direction))},
        {"end-direction", ends},
        {"openings", std::string(openingsName(options.openings))},
        {"solution", options.solution ? "yes" : "no"},
        {"wall-colour", formats::colourText(options.wallColour)},
        {"passage-colour", formats::colourText(options.passageColour)},
        {"solution-colour", formats::colourText(options.solutionColour)},
    };
    if (format == OutputFormat::Pdf) {
        metadata.emplace_back("page", options.pageName);
        metadata.emplace_back("count", std::to_string(options.count));
    } else {
        metadata.emplace_back("cell-size", std::to_string(options.cellSize));
    }
    return metadata;
}

std::string sizeText(const maze::GrowSettings& settings) {
    return std::to_string(settings.lastColumn + 1) + " x " + std::to_string(settings.lastRow + 1);
}

// Grows maze `seed` of the run on `maze`, showing its progress. Throws std::bad_alloc
// when the maze does not fit the memory.
maze::RunState grow(maze::LargeMaze& maze, const ToolOptions& options,
                    const maze::GrowSettings& settings, std::uint32_t seed,
                    ProgressLine& progress) {
    maze::RunState start;
    start.direction = options.direction;
    return maze.generate(settings, seed, start,
                         [&progress](std::uint64_t carved) { progress.growing(carved); });
}

// The mazes of a PDF: seeds seed, seed + 1, ..., each grown when its page is drawn, on
// one model that every maze reuses.
class DocumentMazes final : public formats::PdfMazes {
  public:
    DocumentMazes(const ToolOptions& options, const maze::GrowSettings& settings,
                  std::uint32_t seed, ProgressLine& progress)
        : options_(options), settings_(settings), seed_(seed), progress_(progress) {}

    std::uint32_t count() const override { return options_.count; }

    const formats::RowSource* make(std::uint32_t index) override {
        try {
            const maze::RunState end = grow(maze_, options_, settings_, seed_ + index, progress_);
            endDirections_.push_back(end.direction);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return nullptr;
        }
        rows_.emplace(maze_);
        return &*rows_;
    }

    std::string caption(std::uint32_t index, bool answer) const override {
        const std::string command = commandFor(options_, seed_ + index);
        const std::string number = std::to_string(index + 1);
        if (options_.count == 1)
            return answer ? "Answer \u2014 " + command : command;
        if (answer)
            return "Answer to maze " + number + " \u2014 " + command;
        return "Maze " + number + " of " + std::to_string(options_.count) + " \u2014 " + command;
    }

    formats::PdfInfo info() const override {
        formats::PdfInfo info;
        const std::string size = sizeText(settings_);
        if (options_.count == 1) {
            info.title = "Maze of " + size + " cells, seed " + std::to_string(seed_);
        } else {
            info.title = std::to_string(options_.count) + " mazes of " + size + " cells, seeds " +
                         std::to_string(seed_) + " to " +
                         std::to_string(seed_ + (options_.count - 1));
        }
        if (options_.solution)
            info.title += options_.count == 1 ? ", with its answer" : ", with answers";
        info.subject = commandFor(options_, seed_);
        if (options_.count > 1)
            info.subject += " --count " + std::to_string(options_.count);
        if (options_.solution)
            info.subject += " --solution";
        info.creator = "mazegen-cli " MAZEGEN_VERSION;
        info.keywords =
            std::string(formats::kPdfSettingsMarker) +
            formats::packedMetadata(metadataOf(options_, OutputFormat::Pdf, seed_, endDirections_));
        return info;
    }

    bool failed() const { return failed_; }

  private:
    const ToolOptions& options_;
    const maze::GrowSettings& settings_;
    std::uint32_t seed_;
    ProgressLine& progress_;
    maze::LargeMaze maze_;
    std::optional<MazeRows> rows_;
    std::vector<maze::Direction> endDirections_;
    bool failed_ = false;
};

// Writes a text that --help or --version asked for.
int writeAnswer(const std::string& text, const Streams& streams, std::ostream& err) {
    if (auto failure = descriptorSink(streams.out)->write(text)) {
        err << kProgram << "cannot write standard output: " << *failure << '\n' << std::flush;
        return kExitWriteFailed;
    }
    return kExitDone;
}

}  // namespace

int runTool(const std::vector<std::string>& arguments, const Streams& streams, std::ostream& err) {
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
        case CommandLine::Action::ShowHelp:
            return writeAnswer(helpText(), streams, err);
        case CommandLine::Action::ShowVersion:
            return writeAnswer(versionText(), streams, err);
        case CommandLine::Action::UsageError:
            err << kProgram << commandLine.error << '\n'
                << "Try 'mazegen-cli --help' for more information.\n"
                << std::flush;
            return kExitBadInput;
        case CommandLine::Action::LikeError:
            err << kProgram << commandLine.error << '\n' << std::flush;
            return kExitBadInput;
        case CommandLine::Action::Run:
            break;
    }
    const ToolOptions& options = commandLine.options;

    maze::GrowSettings settings;
    settings.randomCurrentMode = options.randomMode;
    try {
        maze::convertSettings(settings, options.texts, maze::LargeMaze::kSizeRule);
    } catch (const maze::SettingError& error) {
        err << kProgram << optionOf(error.setting()) << ": " << error.what() << '\n' << std::flush;
        return kExitBadInput;
    }

    const OutputFormat format = outputFormat(options);
    const bool toStandardOutput = options.output.empty();
    if (toStandardOutput && isBinary(format) && streams.outIsTerminal) {
        err << kProgram << "a picture is not written to a terminal; give a file with -o FILE "
            << "or redirect standard output\n"
            << std::flush;
        return kExitBadInput;
    }
    auto notEnoughMemory = [&] {
        err << kProgram << "not enough memory for a " << sizeText(settings) << " maze\n"
            << std::flush;
        return kExitWriteFailed;
    };

    // A PDF is refused before the run when it would be too large, and its module is
    // loaded before the output is opened, so neither fails after a long wait.
    std::optional<formats::PdfModule> pdf;
    if (format == OutputFormat::Pdf) {
        const std::uint64_t cells =
            std::uint64_t{settings.lastColumn + 1} * (settings.lastRow + 1) * options.count;
        if (settings.lastColumn >= formats::kMaxPdfSide ||
            settings.lastRow >= formats::kMaxPdfSide) {
            err << kProgram << "a PDF takes mazes of up to " << formats::kMaxPdfSide << " x "
                << formats::kMaxPdfSide << " cells; " << sizeText(settings) << " is too large\n"
                << std::flush;
            return kExitBadInput;
        }
        if (cells > formats::kMaxPdfCells) {
            err << kProgram << "a PDF takes up to " << formats::kMaxPdfCells << " cells in all; "
                << options.count << " mazes of " << sizeText(settings) << " cells are " << cells
                << "\n"
                << std::flush;
            return kExitBadInput;
        }
        formats::PdfModule::Loaded loaded = formats::PdfModule::load();
        if (!loaded.module) {
            err << kProgram << loaded.failure << '\n' << std::flush;
            return kExitWriteFailed;
        }
        pdf = *loaded.module;
    }

    // The output is opened before the maze is made, so a path that cannot be written
    // fails at once rather than after a long run.
    std::unique_ptr<OutputSink> sink;
    std::string failure;
    if (toStandardOutput) {
        sink = descriptorSink(streams.out);
    } else {
        OpenedSink opened = fileSink(options.output);
        sink = std::move(opened.sink);
        failure = std::move(opened.failure);
    }
    auto reportWriteFailure = [&](const std::string& reason) {
        err << kProgram << "cannot write ";
        if (toStandardOutput)
            err << "standard output";
        else
            err << '\'' << options.output << '\'';
        err << ": " << reason << '\n' << std::flush;
        return kExitWriteFailed;
    };
    if (!sink)
        return reportWriteFailure(failure);

    const std::uint32_t seed = options.seed.value_or(maze::ReferenceRandom::clockSeed());
    if (!options.seed)
        err << "seed: " << seed << '\n' << std::flush;

    ProgressLine progress(err, streams.errIsOwnTerminal);
    std::optional<std::string> writeFailure;
    if (format == OutputFormat::Pdf) {
        DocumentMazes mazes(options, settings, seed, progress);
        const std::uint64_t rows = std::uint64_t{settings.lastRow + 1} * options.count;
        progress.writing(0, rows);
        formats::PdfStyle style;
        style.page = options.page;
        style.wall = options.wallColour;
        style.passage = options.passageColour;
        style.path = options.solutionColour;
        style.answers = options.solution;
        writeFailure = pdf->write(style, mazes, *sink, [&progress, rows](std::uint32_t done) {
            progress.writing(done, rows);
        });
        if (mazes.failed()) {
            progress.done();
            return notEnoughMemory();
        }
    } else {
        maze::LargeMaze maze;
        maze::RunState end;
        try {
            end = grow(maze, options, settings, seed, progress);
        } catch (const std::bad_alloc&) {
            progress.done();
            return notEnoughMemory();
        }

        const MazeRows rows(maze);
        progress.writing(0, rows.rows());
        const formats::RowProgress wrote = [&progress, &rows](std::uint32_t done) {
            progress.writing(done, rows.rows());
        };
        if (format == OutputFormat::Png) {
            formats::PngStyle style;
            style.cellSize = options.cellSize;
            style.wall = options.wallColour;
            style.passage = options.passageColour;
            style.path = options.solutionColour;
            style.drawsPath = options.solution;
            writeFailure = formats::writePng(
                rows, style, metadataOf(options, format, seed, {end.direction}), *sink, wrote);
        } else if (format == OutputFormat::Svg) {
            formats::SvgStyle style;
            style.cellSize = options.cellSize;
            style.wall = options.wallColour;
            style.passage = options.passageColour;
            style.path = options.solutionColour;
            style.drawsPath = options.solution;
            style.title = "Maze of " + sizeText(settings) + " cells: " + commandFor(options, seed);
            writeFailure = formats::writeSvg(
                rows, style, metadataOf(options, format, seed, {end.direction}), *sink, wrote);
        } else {
            writeFailure = formats::writeText(rows, *sink, wrote);
        }
    }
    if (!writeFailure)
        writeFailure = sink->finish();
    progress.done();
    if (writeFailure)
        return reportWriteFailure(*writeFailure);
    return kExitDone;
}

}  // namespace cli

#include "cli/tool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/memory_estimate.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "formats/colour.h"
#include "formats/metadata_text.h"
#include "formats/pdf_writer.h"
#include "formats/png_format.h"
#include "formats/recipe.h"
#include "formats/statistics_json.h"
#include "formats/svg_format.h"
#include "formats/text_format.h"
#include "maze/large_maze.h"
#include "maze/maze_analysis.h"
#include "maze/reference_random.h"
#include "mazegen_version.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli: ";

// A finished maze with its doors, and its solution drawn over it when there is one.
class MazeRows final : public formats::RowSource {
  public:
    MazeRows(const maze::LargeMaze& maze, const maze::CellMarks& solution)
        : maze_(maze), solution_(solution) {}
    std::uint32_t columns() const override { return maze_.columns(); }
    std::uint32_t rows() const override { return maze_.rows(); }
    void readRow(std::uint32_t y, char* cells) const override {
        maze_.rowText(y, cells);
        solution_.overlayRow(y, cells, formats::kPathCell);
    }

  private:
    const maze::LargeMaze& maze_;
    const maze::CellMarks& solution_;
};

// What a file keeps about how it was made (see formats::MazeRecipe): --like reads it
// back (see parseCommandLine).
formats::Metadata metadataOf(const ToolOptions& options, OutputFormat format, std::uint32_t seed,
                             const std::vector<maze::Direction>& endDirections) {
    formats::MazeRecipe recipe{"mazegen-cli " MAZEGEN_VERSION,
                               options.texts,
                               options.randomMode,
                               seed,
                               options.direction,
                               endDirections,
                               options.openings,
                               options.solution,
                               options.colours,
                               {},
                               {},
                               {}};
    if (format == OutputFormat::Pdf) {
        recipe.page = options.pageName;
        recipe.count = options.count;
    } else {
        recipe.cellSize = options.cellSize;
    }
    return formats::metadataOf(recipe);
}

// One maze's statistics, one line of JSON: the counts, then how to make it again.
std::string statisticsLine(const maze::MazeStatistics& statistics, const ToolOptions& options,
                           std::uint32_t seed) {
    std::vector<std::pair<std::string_view, std::uint64_t>> numbers;
    for (const maze::StatisticsField& field : maze::statisticsFields(statistics))
        numbers.emplace_back(field.name, field.value);
    numbers.emplace_back("seed", seed);
    const maze::SettingsTexts& texts = options.texts;
    return formats::statisticsJson(
        numbers, {{"length", texts.length},
                  {"width", texts.width},
                  {"continue", texts.continuePercent},
                  {"same_direction", texts.sameDirectionPercent},
                  {"attempts", texts.attemptLimit},
                  {"mode", options.randomMode ? "random" : "last"},
                  {"direction", std::string(maze::directionName(options.direction))},
                  {"openings", std::string(maze::openingsName(options.openings))}});
}

std::string sizeText(const maze::GrowSettings& settings) {
    return std::to_string(settings.lastColumn + 1) + " x " + std::to_string(settings.lastRow + 1);
}

// Grows maze `seed` of the run on `maze`, showing its progress, and cuts its doors, finds
// its solution and counts its statistics as the options ask. Throws std::bad_alloc when
// the maze does not fit the memory.
struct Grown {
    maze::RunState end;
    maze::MazeAnalysis analysis;
};
Grown grow(maze::LargeMaze& maze, const ToolOptions& options, const maze::GrowSettings& settings,
           std::uint32_t seed, ProgressLine& progress) {
    maze::RunState start;
    start.direction = options.direction;
    Grown grown;
    grown.end = maze.generate(settings, seed, start,
                              [&progress](std::uint64_t carved) { progress.growing(carved); });
    const bool wantStatistics = !options.statistics.empty();
    if (options.openings != maze::Openings::None || wantStatistics) {
        progress.solving();
        grown.analysis =
            maze::analyseMaze(maze, options.openings, options.solution, wantStatistics);
    }
    return grown;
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
        rows_.reset();
        try {
            grown_ = grow(maze_, options_, settings_, seed_ + index, progress_);
        } catch (const std::bad_alloc&) {
            failed_ = Failure::Memory;
            return nullptr;
        }
        if (grown_.analysis.noRoomForDoors) {
            failed_ = Failure::NoRoomForDoors;
            return nullptr;
        }
        endDirections_.push_back(grown_.end.direction);
        if (grown_.analysis.statistics)
            statistics_ += statisticsLine(*grown_.analysis.statistics, options_, seed_ + index);
        rows_.emplace(maze_, grown_.analysis.solution);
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

    enum class Failure { None, Memory, NoRoomForDoors };
    Failure failed() const { return failed_; }
    // One line of statistics for each maze made, when they are asked for.
    const std::string& statistics() const { return statistics_; }

  private:
    const ToolOptions& options_;
    const maze::GrowSettings& settings_;
    std::uint32_t seed_;
    ProgressLine& progress_;
    maze::LargeMaze maze_;
    Grown grown_;
    std::optional<MazeRows> rows_;
    std::vector<maze::Direction> endDirections_;
    std::string statistics_;
    Failure failed_ = Failure::None;
};

// Writes a text that --help or --version asked for.
int writeAnswer(const std::string& text, const Streams& streams, MessageStream& err) {
    if (auto failure = descriptorSink(streams.out)->write(text)) {
        err << kProgram << "cannot write standard output: " << *failure << '\n';
        return kExitWriteFailed;
    }
    return kExitDone;
}

}  // namespace

int runTool(const std::vector<std::string>& arguments, const Streams& streams, MessageStream& err) {
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
        case CommandLine::Action::ShowHelp:
            return writeAnswer(helpText(), streams, err);
        case CommandLine::Action::ShowVersion:
            return writeAnswer(versionText(), streams, err);
        case CommandLine::Action::UsageError:
            err << kProgram << commandLine.error << '\n'
                << "Try 'mazegen-cli --help' for more information.\n";
            return kExitBadInput;
        case CommandLine::Action::LikeError:
            err << kProgram << commandLine.error << '\n';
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
        err << kProgram << optionOf(error.setting()) << ": " << error.what() << '\n';
        return kExitBadInput;
    }

    const OutputFormat format = outputFormat(options);
    const bool toStandardOutput = options.output.empty();
    if (toStandardOutput && isBinary(format) && streams.outIsTerminal) {
        err << kProgram << "a picture is not written to a terminal; give a file with -o FILE "
            << "or redirect standard output\n";
        return kExitBadInput;
    }
    auto notEnoughMemory = [&] {
        err << kProgram << "not enough memory for a " << sizeText(settings) << " maze (about "
            << estimatedMazeMebibytes(settings.lastColumn + 1, settings.lastRow + 1,
                                      options.randomMode)
            << " MiB needed)\n";
        return kExitWriteFailed;
    };
    auto noRoomForDoors = [&] {
        err << kProgram << "--openings: no room for doors: no passage but the start cell lies "
            << "just inside the border\n";
        return kExitBadInput;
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
                << formats::kMaxPdfSide << " cells; " << sizeText(settings) << " is too large\n";
            return kExitBadInput;
        }
        if (cells > formats::kMaxPdfCells) {
            err << kProgram << "a PDF takes up to " << formats::kMaxPdfCells << " cells in all; "
                << options.count << " mazes of " << sizeText(settings) << " cells are " << cells
                << "\n";
            return kExitBadInput;
        }
        formats::PdfModule::Loaded loaded = formats::PdfModule::load();
        if (!loaded.module) {
            err << kProgram << loaded.failure << '\n';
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
        OpenedSink opened = fileSink(options.output, streams.closedAtStart);
        sink = std::move(opened.sink);
        failure = std::move(opened.failure);
    }
    auto reportFailure = [&](const OutputSink* failed, const std::string& path,
                             const std::string& reason) {
        // A reader that stopped early (| head) wanted no more: ended quietly, as when
        // SIGPIPE ends the tool.
        if (failed != nullptr && failed->readerGone())
            return kExitWriteFailed;
        err << kProgram << "cannot write ";
        if (path.empty() || path == "-")
            err << "standard output";
        else
            err << '\'' << path << '\'';
        err << ": " << reason << '\n';
        return kExitWriteFailed;
    };
    auto reportWriteFailure = [&](const std::string& reason) {
        return reportFailure(sink.get(), options.output, reason);
    };
    if (!sink)
        return reportWriteFailure(failure);
    std::unique_ptr<OutputSink> statisticsSink;
    if (options.statistics == "-") {
        statisticsSink = descriptorSink(streams.out);
    } else if (!options.statistics.empty()) {
        OpenedSink opened = fileSink(options.statistics, streams.closedAtStart);
        if (!opened.sink)
            return reportFailure(nullptr, options.statistics, opened.failure);
        statisticsSink = std::move(opened.sink);
    }

    const std::uint32_t seed = options.seed.value_or(maze::ReferenceRandom::clockSeed());
    if (!options.seed)
        err << "seed: " << seed << '\n';

    ProgressLine progress(err, streams.errIsOwnTerminal);
    std::optional<std::string> writeFailure;
    std::string statistics;
    if (format == OutputFormat::Pdf) {
        DocumentMazes mazes(options, settings, seed, progress);
        const std::uint64_t rows = std::uint64_t{settings.lastRow + 1} * options.count;
        progress.writing(0, rows);
        formats::PdfStyle style;
        style.page = options.page;
        style.colours = options.colours;
        style.answers = options.solution;
        writeFailure = pdf->write(style, mazes, *sink, [&progress, rows](std::uint32_t done) {
            progress.writing(done, rows);
        });
        if (mazes.failed() != DocumentMazes::Failure::None) {
            progress.done();
            return mazes.failed() == DocumentMazes::Failure::Memory ? notEnoughMemory()
                                                                    : noRoomForDoors();
        }
        statistics = mazes.statistics();
    } else {
        maze::LargeMaze maze;
        Grown grown;
        try {
            grown = grow(maze, options, settings, seed, progress);
        } catch (const std::bad_alloc&) {
            progress.done();
            return notEnoughMemory();
        }
        if (grown.analysis.noRoomForDoors) {
            progress.done();
            return noRoomForDoors();
        }
        if (grown.analysis.statistics)
            statistics = statisticsLine(*grown.analysis.statistics, options, seed);
        const maze::RunState& end = grown.end;

        const MazeRows rows(maze, grown.analysis.solution);
        progress.writing(0, rows.rows());
        const formats::RowProgress wrote = [&progress, &rows](std::uint32_t done) {
            progress.writing(done, rows.rows());
        };
        if (format == OutputFormat::Png) {
            formats::PngStyle style;
            style.cellSize = options.cellSize;
            style.colours = options.colours;
            style.drawsPath = options.solution;
            writeFailure = formats::writePng(
                rows, style, metadataOf(options, format, seed, {end.direction}), *sink, wrote);
        } else if (format == OutputFormat::Svg) {
            formats::SvgStyle style;
            style.cellSize = options.cellSize;
            style.colours = options.colours;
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
    if (statisticsSink) {
        std::optional<std::string> statisticsFailure = statisticsSink->write(statistics);
        if (!statisticsFailure)
            statisticsFailure = statisticsSink->finish();
        if (statisticsFailure)
            return reportFailure(statisticsSink.get(), options.statistics, *statisticsFailure);
    }
    return kExitDone;
}

}  // namespace cli

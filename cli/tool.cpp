#include "cli/tool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli/memory_estimate.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "formats/png_format.h"
#include "formats/recipe.h"
#include "formats/statistics_json.h"
#include "formats/text_format.h"
#include "maze/large_maze.h"
#include "maze/maze_analysis.h"
#include "maze/reference_random.h"
#include "mazegen_version.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli: ";

// The finished maze with its doors, and its solution drawn over it when there is one.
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

// The statistics file: the counts, then how to make the maze again.
std::string statisticsOf(const maze::MazeStatistics& statistics, const ToolOptions& options,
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

formats::Metadata metadataOf(const ToolOptions& options, std::uint32_t seed,
                             maze::Direction endDirection) {
    return formats::metadataOf({"mazegen-cli " MAZEGEN_VERSION, options.texts, options.randomMode,
                                seed, options.direction, endDirection});
}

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
        err << ": " << reason << '\n' << std::flush;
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
        err << "seed: " << seed << '\n' << std::flush;

    ProgressLine progress(err, streams.errIsOwnTerminal);
    maze::LargeMaze maze;
    maze::RunState start;
    start.direction = options.direction;
    maze::RunState end;
    maze::MazeAnalysis analysis;
    try {
        end = maze.generate(settings, seed, start,
                            [&progress](std::uint64_t carved) { progress.growing(carved); });
        if (options.openings != maze::Openings::None || statisticsSink) {
            progress.solving();
            analysis = maze::analyseMaze(maze, options.openings, options.solution,
                                         statisticsSink != nullptr);
        }
    } catch (const std::bad_alloc&) {
        progress.done();
        const std::uint32_t columns = settings.lastColumn + 1;
        const std::uint32_t rows = settings.lastRow + 1;
        err << kProgram << "not enough memory for a " << columns << " x " << rows << " maze (about "
            << estimatedMazeMebibytes(columns, rows, options.randomMode) << " MiB needed)\n"
            << std::flush;
        return kExitWriteFailed;
    }

    if (analysis.noRoomForDoors) {
        progress.done();
        err << kProgram << "--openings: no room for doors: no passage but the start cell lies "
            << "just inside the border\n"
            << std::flush;
        return kExitBadInput;
    }

    const MazeRows rows(maze, analysis.solution);
    progress.writing(0, rows.rows());
    const formats::RowProgress wrote = [&progress, &rows](std::uint32_t done) {
        progress.writing(done, rows.rows());
    };
    std::optional<std::string> writeFailure;
    if (format == OutputFormat::Png) {
        formats::PngStyle style;
        style.cellSize = options.cellSize;
        style.drawsPath = options.solution;
        writeFailure =
            formats::writePng(rows, style, metadataOf(options, seed, end.direction), *sink, wrote);
    } else {
        writeFailure = formats::writeText(rows, *sink, wrote);
    }
    if (!writeFailure)
        writeFailure = sink->finish();
    progress.done();
    if (writeFailure)
        return reportWriteFailure(*writeFailure);
    if (statisticsSink) {
        std::optional<std::string> statisticsFailure =
            statisticsSink->write(statisticsOf(*analysis.statistics, options, seed));
        if (!statisticsFailure)
            statisticsFailure = statisticsSink->finish();
        if (statisticsFailure)
            return reportFailure(statisticsSink.get(), options.statistics, *statisticsFailure);
    }
    return kExitDone;
}

}  // namespace cli

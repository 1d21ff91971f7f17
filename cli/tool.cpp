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

formats::Metadata metadataOf(const ToolOptions& options, std::uint32_t seed,
                             maze::Direction endDirection) {
    const maze::SettingsTexts& texts = options.texts;
    return {
        {"Software", "mazegen-cli " MAZEGEN_VERSION},
        {"length", texts.length},
        {"width", texts.width},
        {"continue", texts.continuePercent},
        {"same-direction", texts.sameDirectionPercent},
        {"attempts", texts.attemptLimit},
        {"mode", options.randomMode ? "random" : "last"},
        {"seed", std::to_string(seed)},
        {"direction", std::string(maze::directionName(options.direction))},
        {"end-direction", std::string(maze::directionName(endDirection))},
    };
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
    auto reportWriteFailure = [&](const std::string& reason) {
        // A reader that stopped early (| head) wanted no more: ended quietly, as when
        // SIGPIPE ends the tool.
        if (sink && sink->readerGone())
            return kExitWriteFailed;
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
    maze::LargeMaze maze;
    maze::RunState start;
    start.direction = options.direction;
    maze::RunState end;
    try {
        end = maze.generate(settings, seed, start,
                            [&progress](std::uint64_t carved) { progress.growing(carved); });
    } catch (const std::bad_alloc&) {
        progress.done();
        const std::uint32_t columns = settings.lastColumn + 1;
        const std::uint32_t rows = settings.lastRow + 1;
        err << kProgram << "not enough memory for a " << columns << " x " << rows << " maze (about "
            << estimatedMazeMebibytes(columns, rows, options.randomMode) << " MiB needed)\n"
            << std::flush;
        return kExitWriteFailed;
    }

    const MazeRows rows(maze);
    progress.writing(0, rows.rows());
    const formats::RowProgress wrote = [&progress, &rows](std::uint32_t done) {
        progress.writing(done, rows.rows());
    };
    std::optional<std::string> writeFailure;
    if (format == OutputFormat::Png) {
        formats::PngStyle style;
        style.cellSize = options.cellSize;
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
    return kExitDone;
}

}  // namespace cli

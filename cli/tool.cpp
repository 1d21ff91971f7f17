#include "cli/tool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/maze_document.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "cli/run_setup.h"
#include "formats/format_table.h"
#include "formats/mask_file.h"
#include "formats/metadata_text.h"
#include "maze/integer_parser.h"
#include "maze/large_maze.h"
#include "maze/reference_random.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli: ";
constexpr std::string_view kTryHelp = "Try 'mazegen-cli --help' for more information.\n";

// Writes a text that --help or --version asked for.
int writeAnswer(const std::string& text, const Streams& streams, MessageStream& err) {
    if (auto failure = descriptorSink(streams.out)->write(text)) {
        err << kProgram << "cannot write standard output: " << *failure << '\n';
        return kExitWriteFailed;
    }
    return kExitDone;
}

// What a command line that makes no maze asks for: help, the version, or an error.
std::optional<int> answerWithoutRun(const CommandLine& commandLine, const Streams& streams,
                                    MessageStream& err) {
    switch (commandLine.action) {
        case CommandLine::Action::ShowHelp:
            return writeAnswer(helpText(), streams, err);
        case CommandLine::Action::ShowVersion:
            return writeAnswer(versionText(), streams, err);
        case CommandLine::Action::UsageError:
            err << kProgram << commandLine.error << '\n' << kTryHelp;
            return kExitBadInput;
        case CommandLine::Action::LikeError:
            err << kProgram << commandLine.error << '\n';
            return kExitBadInput;
        case CommandLine::Action::Run:
            break;
    }
    return std::nullopt;
}

// One run that makes mazes: check, open, grow and write, report. Each step returns the
// exit status when the run ends there.
class Run {
  public:
    Run(ToolOptions& options, const Streams& streams, MessageStream& err)
        : options_(options),
          streams_(streams),
          err_(err),
          format_(formats::formatRow(outputFormat(options))) {}

    std::optional<int> check();
    std::optional<int> open();
    int growAndWrite();

  private:
    int settingError(const maze::SettingError& error);
    int writeFailure(const OutputSink* failed, const std::string& path, const std::string& reason);
    int notEnoughMemory();
    int noRoomForDoors();
    void reportSkippedSeeds(const std::vector<std::uint32_t>& seeds);
    std::optional<int> readMask();
    std::optional<int> placeShape();
    std::optional<int> finish(const std::optional<std::string>& failure,
                              const std::string& statistics);

    // The run reads its mask into the options, and a mask's size into the texts.
    ToolOptions& options_;
    const Streams& streams_;
    MessageStream& err_;
    const formats::FormatRow& format_;
    maze::GrowSettings settings_;
    std::optional<maze::MaskPicture> picture_;
    PlacedShape shape_;
    std::unique_ptr<OutputSink> sink_;
    std::unique_ptr<OutputSink> statisticsSink_;
};

int Run::settingError(const maze::SettingError& error) {
    err_ << kProgram << settingErrorText(options_, error) << '\n' << kTryHelp;
    return kExitBadInput;
}

// Everything that does not need the output or the maze: the settings, the format's limits
// and what it needs from the system.
std::optional<int> Run::check() {
    settings_.randomCurrentMode = options_.randomMode;
    if (const auto status = readMask())
        return status;
    try {
        maze::convertSettings(settings_, options_.texts, maze::LargeMaze::kSizeRule);
    } catch (const maze::SettingError& error) {
        return settingError(error);
    }
    if (const auto status = placeShape())
        return status;
    if (format_.refuses != nullptr) {
        if (const auto refusal =
                format_.refuses(settings_.lastColumn + 1, settings_.lastRow + 1, options_.count)) {
            err_ << kProgram << *refusal << '\n';
            return kExitBadInput;
        }
    }
    if (options_.output.empty() && format_.binary && streams_.outIsTerminal) {
        err_ << kProgram << "a picture is not written to a terminal; give a file with -o FILE "
             << "or redirect standard output\n";
        return kExitBadInput;
    }
    // Loaded before the output is opened, so that a missing part fails at once.
    if (format_.prepare != nullptr) {
        if (const auto failure = format_.prepare()) {
            err_ << kProgram << *failure << '\n';
            return kExitWriteFailed;
        }
    }
    return std::nullopt;
}

int Run::writeFailure(const OutputSink* failed, const std::string& path,
                      const std::string& reason) {
    // A reader that stopped early (| head) wanted no more: ended quietly, as when SIGPIPE
    // ends the tool.
    if (failed != nullptr && failed->readerGone())
        return kExitWriteFailed;
    err_ << kProgram << "cannot write "
         << (path.empty() || path == "-" ? std::string("standard output") : formats::quoted(path))
         << ": " << reason << '\n';
    return kExitWriteFailed;
}

// Reads the mask file, or the mask a --like file keeps, before the settings are converted:
// without a size, the mask's own gives the maze's.
std::optional<int> Run::readMask() {
    if (options_.mask.empty())
        return std::nullopt;
    try {
        picture_ = formats::isMaskCellsText(options_.mask)
                       ? formats::maskFromCellsText(options_.mask)
                       : formats::readMaskFile(options_.mask);
    } catch (const formats::MaskError& error) {
        err_ << kProgram << options_.shownName("mask") << ": " << error.what() << '\n';
        return kExitBadInput;
    }
    options_.maskCells = formats::maskCellsText(*picture_);
    if (options_.typedAs("length").empty() && options_.typedAs("width").empty() &&
        options_.like.empty()) {
        options_.texts.length = std::to_string(picture_->width);
        options_.texts.width = std::to_string(picture_->height);
    }
    return std::nullopt;
}

// The shape at the maze's size, the start cell and the starts of the shape's other pieces.
std::optional<int> Run::placeShape() {
    if (const auto failure = cli::placeShape(options_, settings_, std::move(picture_), shape_)) {
        err_ << kProgram << *failure << '\n';
        return kExitBadInput;
    }
    picture_.reset();
    if (!shape_.note.empty())
        err_ << kProgram << shape_.note << '\n';
    return std::nullopt;
}

// The outputs are opened before the maze is made, so that a path that cannot be written
// fails at once rather than after a long run.
std::optional<int> Run::open() {
    if (options_.output.empty()) {
        sink_ = descriptorSink(streams_.out);
    } else {
        OpenedSink opened = fileSink(options_.output, streams_.closedAtStart);
        if (!opened.sink)
            return writeFailure(nullptr, options_.output, opened.failure);
        sink_ = std::move(opened.sink);
    }
    if (options_.statistics == "-") {
        statisticsSink_ = descriptorSink(streams_.out);
    } else if (!options_.statistics.empty()) {
        OpenedSink opened = fileSink(options_.statistics, streams_.closedAtStart);
        if (!opened.sink)
            return writeFailure(nullptr, options_.statistics, opened.failure);
        statisticsSink_ = std::move(opened.sink);
    }
    return std::nullopt;
}

// Says which seeds a document passed over, so that none of them is taken for one of its
// mazes; each maze's caption names its own seed.
void Run::reportSkippedSeeds(const std::vector<std::uint32_t>& seeds) {
    if (seeds.empty())
        return;
    err_ << kProgram << (seeds.size() == 1 ? "seed " : "seeds ");
    for (std::size_t i = 0; i < seeds.size(); ++i)
        err_ << (i == 0 ? "" : ", ") << seeds[i];
    err_ << (seeds.size() == 1
                 ? " grows a maze without room for doors, so the next seed was taken\n"
                 : " grow mazes without room for doors, so the next seeds were taken\n");
}

int Run::notEnoughMemory() {
    err_ << kProgram << MazeDocument::notEnoughMemoryText(options_, settings_, format_.format)
         << '\n';
    return kExitWriteFailed;
}

int Run::noRoomForDoors() {
    err_ << kProgram << noRoomForDoorsMessage(options_) << '\n';
    return kExitBadInput;
}

// All or nothing: the maze and the statistics are both written and made ready first, and
// only then put in place, so that a failure of either keeps both old files.
std::optional<int> Run::finish(const std::optional<std::string>& failure,
                               const std::string& statistics) {
    std::optional<std::string> writeFailed = failure;
    if (!writeFailed)
        writeFailed = sink_->prepare();
    if (writeFailed)
        return writeFailure(sink_.get(), options_.output, *writeFailed);
    if (statisticsSink_) {
        std::optional<std::string> statisticsFailed = statisticsSink_->write(statistics);
        if (!statisticsFailed)
            statisticsFailed = statisticsSink_->prepare();
        if (statisticsFailed)
            return writeFailure(statisticsSink_.get(), options_.statistics, *statisticsFailed);
    }
    if (const auto committed = sink_->commit())
        return writeFailure(sink_.get(), options_.output, *committed);
    if (statisticsSink_) {
        if (const auto committed = statisticsSink_->commit())
            return writeFailure(statisticsSink_.get(), options_.statistics, *committed);
    }
    return std::nullopt;
}

int Run::growAndWrite() {
    std::uint32_t seed = options_.seed.value_or(maze::ReferenceRandom::clockSeed());
    if (options_.candidates > 0) {
        try {
            seed = chooseSeed(options_, settings_, seed);
        } catch (const std::bad_alloc&) {
            return notEnoughMemory();
        } catch (const NoRoomForDoors&) {
            return noRoomForDoors();
        }
    }
    // The seed the run did not take from the command line is told, so that --seed makes
    // the maze again.
    if (!options_.seed || options_.candidates > 0)
        err_ << "seed: " << seed << '\n';
    // Progress goes to a terminal, never where the maze itself is shown.
    const bool showProgress =
        streams_.errIsTerminal && !(options_.output.empty() && streams_.errSharesOutTerminal);
    ProgressLine progress(err_, showProgress);
    MazeDocument document(options_, settings_, format_.format, seed, progress,
                          shape_.mask ? &*shape_.mask : nullptr, shape_.starts);
    const std::uint64_t rows = std::uint64_t{settings_.lastRow + 1} * document.count();
    progress.writing(0, rows);
    std::optional<std::string> failure;
    try {
        failure = format_.write(document, *sink_, [&progress, rows](std::uint32_t done) {
            progress.writing(done, rows);
        });
    } catch (const std::bad_alloc&) {
        progress.done();
        return notEnoughMemory();
    } catch (const NoRoomForDoors&) {
        progress.done();
        return noRoomForDoors();
    }
    progress.done();
    const int status = finish(failure, document.statistics()).value_or(kExitDone);
    if (status == kExitDone)
        reportSkippedSeeds(document.skippedSeeds());
    return status;
}

}  // namespace

int runTool(const std::vector<std::string>& arguments, const Streams& streams, MessageStream& err) {
    CommandLine commandLine = parseCommandLine(arguments);
    if (const auto status = answerWithoutRun(commandLine, streams, err))
        return *status;
    Run run(commandLine.options, streams, err);
    if (const auto status = run.check())
        return *status;
    if (const auto status = run.open())
        return *status;
    return run.growAndWrite();
}

}  // namespace cli

#include "cli/tool.h"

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
#include "formats/format_table.h"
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
    Run(const ToolOptions& options, const Streams& streams, MessageStream& err)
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
    std::optional<int> finish(const std::optional<std::string>& failure,
                              const std::string& statistics);

    const ToolOptions& options_;
    const Streams& streams_;
    MessageStream& err_;
    const formats::FormatRow& format_;
    maze::GrowSettings settings_;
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
    try {
        maze::convertSettings(settings_, options_.texts, maze::LargeMaze::kSizeRule);
    } catch (const maze::SettingError& error) {
        return settingError(error);
    }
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

// Blames the option that asked for doors when it was typed; otherwise says what is missing.
int Run::noRoomForDoors() {
    err_ << kProgram;
    for (const std::string_view asking : {"openings", "solution"}) {
        if (!options_.typedAs(asking).empty()) {
            err_ << options_.typedAs(asking) << ": ";
            break;
        }
    }
    err_ << "no room for doors: no passage but the start cell lies just inside the border\n";
    return kExitBadInput;
}

// Completes the maze's output, then writes the statistics.
std::optional<int> Run::finish(const std::optional<std::string>& failure,
                               const std::string& statistics) {
    std::optional<std::string> writeFailed = failure;
    if (!writeFailed)
        writeFailed = sink_->finish();
    if (writeFailed)
        return writeFailure(sink_.get(), options_.output, *writeFailed);
    if (statisticsSink_) {
        std::optional<std::string> statisticsFailed = statisticsSink_->write(statistics);
        if (!statisticsFailed)
            statisticsFailed = statisticsSink_->finish();
        if (statisticsFailed)
            return writeFailure(statisticsSink_.get(), options_.statistics, *statisticsFailed);
    }
    return std::nullopt;
}

int Run::growAndWrite() {
    const std::uint32_t seed = options_.seed.value_or(maze::ReferenceRandom::clockSeed());
    if (!options_.seed)
        err_ << "seed: " << seed << '\n';
    // Progress goes to a terminal, never where the maze itself is shown.
    const bool showProgress =
        streams_.errIsTerminal && !(options_.output.empty() && streams_.errSharesOutTerminal);
    ProgressLine progress(err_, showProgress);
    MazeDocument document(options_, settings_, format_.format, seed, progress);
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
    const CommandLine commandLine = parseCommandLine(arguments);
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

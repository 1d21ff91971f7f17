#include "cli/tool.h"

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_file.h"
#include "cli/progress.h"
#include "maze/convert_error.h"
#include "maze/large_maze.h"
#include "maze/reference_random.h"
#include "mazegen_version.h"
#include "picture/maze_image.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli";

// Rows of text are gathered into pieces of about this size before they are written.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// MemAvailable of /proc/meminfo, or the free physical pages where it cannot be read.
std::uint64_t availableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return static_cast<std::uint64_t>(::sysconf(_SC_AVPHYS_PAGES)) *
           static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Why a PNG of this maze cannot be made, or an empty text when it can. (Sides of at
// most 32768 cells at 64 pixels a cell stay far below an image's limit of 2^31 - 1.)
std::string pictureRefusal(const maze::GrowSettings& maze, int cellSize) {
    const std::uint32_t columns = maze.lastColumn + 1;
    const std::uint32_t rows = maze.lastRow + 1;
    const std::uint64_t bytes = picture::mazeImageBytes(columns, rows, cellSize);
    const std::uint64_t available = availableMemoryBytes();
    if (bytes <= available)
        return {};
    const auto pixels = [cellSize](std::uint32_t cells) {
        return std::to_string(std::uint64_t{cells} * static_cast<std::uint64_t>(cellSize));
    };
    return "the picture would be " + pixels(columns) + " x " + pixels(rows) + " pixels and take " +
           std::to_string(bytes) + " bytes, more than the " + std::to_string(available) +
           " bytes of memory available; choose a smaller --cell-size";
}

std::optional<std::string> writeText(const maze::LargeMaze& maze, OutputSink& sink,
                                     ProgressLine& progress) {
    const std::size_t line = std::size_t{maze.columns()} + 1;
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kWriteChunk / line);
    std::vector<char> chunk(line * rowsPerChunk);
    std::uint32_t y = 0;
    while (y < maze.rows()) {
        std::size_t used = 0;
        for (; y < maze.rows() && used < chunk.size(); ++y, used += line) {
            maze.rowText(y, chunk.data() + used);
            chunk[used + line - 1] = '\n';
        }
        if (auto failure = sink.write(std::string_view(chunk.data(), used)))
            return failure;
        progress.wrote(y, maze.rows());
    }
    return std::nullopt;
}

std::optional<std::string> writePng(const maze::LargeMaze& maze, const ToolOptions& options,
                                    std::uint32_t seed, maze::Direction endDirection,
                                    OutputSink& sink) {
    QImage image = picture::renderMazeImage(picture::gridViewOf(maze), options.cellSize);
    if (image.isNull())
        return std::string("not enough memory for the picture");
    const maze::SettingsTexts& texts = options.texts;
    image.setText("length", QString::fromStdString(texts.length));
    image.setText("width", QString::fromStdString(texts.width));
    image.setText("continue", QString::fromStdString(texts.continuePercent));
    image.setText("same-direction", QString::fromStdString(texts.sameDirectionPercent));
    image.setText("attempts", QString::fromStdString(texts.attemptLimit));
    image.setText("mode", options.randomMode ? QStringLiteral("random") : QStringLiteral("last"));
    image.setText("seed", QString::number(seed));
    image.setText("direction", QString::fromUtf8(maze::directionName(options.direction)));
    image.setText("end-direction", QString::fromUtf8(maze::directionName(endDirection)));
    image.setText("Software", QStringLiteral("mazegen-cli " MAZEGEN_VERSION));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return writer.errorString().toStdString();
    return sink.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err,
            bool errIsTerminal) {
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
        case CommandLine::Action::ShowHelp:
            out << helpText().toStdString() << std::flush;
            return kExitDone;
        case CommandLine::Action::ShowVersion:
            out << kProgram << ' ' << MAZEGEN_VERSION << '\n' << std::flush;
            return kExitDone;
        case CommandLine::Action::UsageError:
            err << kProgram << ": " << commandLine.error.toStdString() << '\n'
                << shortUsage().toStdString() << std::flush;
            return kExitBadInput;
        case CommandLine::Action::Run:
            break;
    }
    const ToolOptions& options = commandLine.options;

    // A fresh model per run: it starts from --direction, not from an earlier run.
    maze::LargeMaze maze;
    maze::GrowSettings settings;
    settings.randomCurrentMode = options.randomMode;
    try {
        maze::convertSettings(settings, options.texts, maze::LargeMaze::kSizeRule);
    } catch (const maze::ConvertError& error) {
        err << error.what() << '\n' << std::flush;
        return kExitBadInput;
    }
    if (options.format == OutputFormat::Png) {
        if (const std::string refusal = pictureRefusal(settings, options.cellSize);
            !refusal.empty()) {
            err << kProgram << ": " << refusal << '\n' << std::flush;
            return kExitBadInput;
        }
    }

    // The output is opened before the maze is made, so a path that cannot be written
    // fails at once rather than after a long run.
    const bool toStandardOutput = options.output.isEmpty() || options.output == QLatin1String("-");
    std::unique_ptr<OutputSink> sink;
    std::string failure;
    if (toStandardOutput) {
        sink = streamSink(out);
    } else {
        OpenedSink opened = fileSink(QFile::encodeName(options.output).toStdString());
        sink = std::move(opened.sink);
        failure = std::move(opened.failure);
    }
    auto reportWriteFailure = [&](const std::string& reason) {
        err << kProgram << ": cannot write ";
        if (toStandardOutput)
            err << "standard output";
        else
            err << '\'' << options.output.toStdString() << '\'';
        err << ": " << reason << '\n' << std::flush;
        return kExitWriteFailed;
    };
    if (!sink)
        return reportWriteFailure(failure);

    const std::uint32_t seed = options.seed.value_or(maze::ReferenceRandom::clockSeed());
    if (!options.seed)
        err << "seed: " << seed << '\n' << std::flush;

    ProgressLine progress(err, errIsTerminal);
    maze::RunState start;
    start.direction = options.direction;
    const maze::RunState end = maze.generate(
        settings, seed, start, [&progress](std::uint64_t carved) { progress.carved(carved); });

    std::optional<std::string> writeFailure =
        options.format == OutputFormat::Png ? writePng(maze, options, seed, end.direction, *sink)
                                            : writeText(maze, *sink, progress);
    if (!writeFailure)
        writeFailure = sink->finish();
    progress.done();
    if (writeFailure)
        return reportWriteFailure(*writeFailure);
    return kExitDone;
}

}  // namespace cli

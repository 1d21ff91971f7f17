#include "cli/tool.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/output_file.h"
#include "maze/convert_error.h"
#include "maze/generate.h"
#include "maze/reference_random.h"
#include "picture/maze_image.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "mazegen-cli";

// Writes everything to standard output; returns nothing or the failure's reason.
std::optional<std::string> writeToStream(std::ostream& out, const QByteArray& bytes) {
    errno = 0;
    out.write(bytes.constData(), bytes.size());
    out.flush();
    if (out)
        return std::nullopt;
    return errno != 0 ? std::strerror(errno) : std::string("write error");
}

}  // namespace

QByteArray mazeText(const maze::MazeModel& model) {
    const picture::MazeGridView grid = picture::gridViewOf(model);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(grid.columns + 1) * grid.rows);
    for (int y = 0; y < grid.rows; ++y) {
        for (int x = 0; x < grid.columns; ++x)
            text.append(grid.isWall(x, y) ? '#' : '.');
        text.append('\n');
    }
    return text;
}

QByteArray mazePng(const maze::MazeModel& model, const ToolOptions& options, std::uint32_t seed,
                   QString& error) {
    QImage image = picture::renderMazeImage(picture::gridViewOf(model), options.cellSize);
    if (image.isNull()) {
        error = QStringLiteral("the picture is too large");
        return {};
    }
    const maze::SettingsTexts& texts = options.texts;
    image.setText("length", QString::fromStdString(texts.length));
    image.setText("width", QString::fromStdString(texts.width));
    image.setText("continue", QString::fromStdString(texts.continuePercent));
    image.setText("same-direction", QString::fromStdString(texts.sameDirectionPercent));
    image.setText("attempts", QString::fromStdString(texts.attemptLimit));
    image.setText("mode", options.randomMode ? QStringLiteral("random") : QStringLiteral("last"));
    image.setText("seed", QString::number(seed));
    image.setText("direction", QString::fromUtf8(maze::directionName(options.direction)));
    image.setText("end-direction", QString::fromUtf8(maze::directionName(model.Direction)));
    image.setText("Software", QStringLiteral("mazegen-cli " MAZEGEN_VERSION));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error = writer.errorString();
        return {};
    }
    return bytes;
}

int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err) {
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

    // Far too large for the stack; a fresh one per run, as the run starts from
    // --direction and not from what an earlier run left.
    auto model = std::make_unique<maze::MazeModel>();
    model->RandomCurrentMode = options.randomMode;
    model->Direction = options.direction;
    const std::uint32_t seed = options.seed.value_or(maze::ReferenceRandom::clockSeed());
    maze::NullPainter noPicture;
    try {
        maze::Generate(*model, options.texts, maze::PixelRect{}, noPicture, seed, kToolSizeRule);
    } catch (const maze::EConvertError& error) {
        err << error.what() << '\n' << std::flush;
        return kExitBadInput;
    }
    if (!options.seed)
        err << "seed: " << seed << '\n' << std::flush;

    QByteArray bytes;
    if (options.format == OutputFormat::Png) {
        QString error;
        bytes = mazePng(*model, options, seed, error);
        if (bytes.isEmpty()) {
            err << kProgram << ": cannot make the PNG picture: " << error.toStdString() << '\n'
                << std::flush;
            return kExitWriteFailed;
        }
    } else {
        bytes = mazeText(*model);
    }

    const bool toStandardOutput = options.output.isEmpty() || options.output == QLatin1String("-");
    const auto failure =
        toStandardOutput ? writeToStream(out, bytes)
                         : replaceFile(QFile::encodeName(options.output).toStdString(),
                                       std::string_view(bytes.constData(),
                                                        static_cast<std::size_t>(bytes.size())));
    if (failure) {
        err << kProgram << ": cannot write ";
        if (toStandardOutput)
            err << "standard output";
        else
            err << '\'' << options.output.toStdString() << '\'';
        err << ": " << *failure << '\n' << std::flush;
        return kExitWriteFailed;
    }
    return kExitDone;
}

}  // namespace cli

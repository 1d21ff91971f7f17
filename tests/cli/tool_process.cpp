#include "tool_process.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace cli::testing {

void writeOldFile(const QString& path, const QByteArray& bytes) {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(old.write(bytes), bytes.size()) << path.toStdString();
}

ToolRun runTool(const QStringList& arguments, const RunSetup& setup) {
    QProcess process;
    process.setProgram(QStringLiteral(MAZEGEN_CLI_PATH));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!setup.standardOutputFile.isEmpty())
        process.setStandardOutputFile(setup.standardOutputFile);
    if (setup.inChild)
        process.setChildProcessModifier(setup.inChild);
    process.start();
    // Only a guard against a hang: the tool takes well under a second.
    const bool finished = process.waitForFinished(120'000);
    EXPECT_TRUE(finished) << "mazegen-cli " << arguments.join(' ').toStdString()
                          << " did not finish: " << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit)
        << "mazegen-cli " << arguments.join(' ').toStdString() << " crashed";
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        contents[base.relativeFilePath(path)] =
            it.fileInfo().isDir()
                ? QByteArray("<folder>")
                : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

QByteArray joinedRows(const std::vector<std::string>& rows) {
    QByteArray text;
    for (const std::string& row : rows)
        text.append(row.data(), static_cast<qsizetype>(row.size())).append('\n');
    return text;
}

std::string pictureFault(const QImage& image, const std::vector<std::string>& rows, int cellSize) {
    if (image.isNull())
        return "not a picture";
    const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    if (image.width() != columns * cellSize || image.height() != height * cellSize) {
        return "size " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
               ", expected " + std::to_string(columns * cellSize) + " x " +
               std::to_string(height * cellSize);
    }
    constexpr QRgb kWall = qRgb(0, 0, 255);
    constexpr QRgb kPassage = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const char cell = rows[static_cast<std::size_t>(y / cellSize)]
                                  [static_cast<std::size_t>(x / cellSize)];
            const QRgb expected = cell == '#' ? kWall : kPassage;
            if (image.pixel(x, y) != expected) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QString::number(image.pixel(x, y), 16).toStdString() + ", expected " +
                       QString::number(expected, 16).toStdString();
            }
        }
    }
    return "";
}

}  // namespace cli::testing

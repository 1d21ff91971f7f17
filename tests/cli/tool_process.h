// Runs the built mazegen-cli as a separate program and looks at what it left behind.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace cli::testing {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct RunSetup {
    // Runs in the child just before the tool starts (QProcess's child modifier).
    std::function<void()> inChild;
    // Standard output goes to this file instead of being collected.
    QString standardOutputFile;
};

// Runs the tool with `arguments` and no standard input, and waits for it. A tool that
// crashes or cannot be started fails the calling test.
ToolRun runTool(const QStringList& arguments, const RunSetup& setup = {});

// Every file and folder below `folder` (hidden ones too), by relative path, with the
// file's bytes or "<folder>" as value.
QMap<QString, QByteArray> folderContents(const QString& folder);

// The bytes of the file at `path`; a file that cannot be read fails the calling test.
QByteArray fileBytes(const QString& path);

// Writes `bytes` to a new file at `path`, standing for an output an earlier run left.
// A file that cannot be written fails the calling test.
void writeOldFile(const QString& path, const QByteArray& bytes);

// Text rows joined as the tool writes them, each ending in '\n'.
QByteArray joinedRows(const std::vector<std::string>& rows);

// Empty when `image` shows exactly `rows` ('#' wall, '.' passage) with square cells
// of `cellSize` pixels, walls (0, 0, 255) and passages (255, 255, 255); otherwise what
// is wrong, naming the first pixel that differs.
std::string pictureFault(const QImage& image, const std::vector<std::string>& rows, int cellSize);

// The same for a PNG file of any size, read a row at a time with libpng (Qt's reader
// stops at a million pixels a side); '+' cells (the solution) must be (255, 0, 0).
std::string pngFileFault(const QString& path, const std::vector<std::string>& rows, int cellSize);

}  // namespace cli::testing

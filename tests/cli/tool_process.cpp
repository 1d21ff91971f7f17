#include "tool_process.h"

#include <gtest/gtest.h>
#include <png.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace cli::testing {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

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

std::string pngFileFault(const QString& path, const std::vector<std::string>& rows, int cellSize) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(QFile::encodeName(path), "rb"),
                                               std::fclose);
    if (!file)
        return "cannot open the file";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string fault;
    std::vector<png_byte> line;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "libpng could not read it";
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Palette indices, one byte each, then looked up in the palette.
    png_set_packing(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t columns = rows.empty() ? 0 : rows.front().size();
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    if (width != columns * static_cast<std::size_t>(cellSize) ||
        height != rows.size() * static_cast<std::size_t>(cellSize)) {
        fault = "size " + std::to_string(width) + " x " + std::to_string(height);
    } else if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || colours < 2) {
        fault = "not an indexed picture";
    } else {
        line.resize(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < height && fault.empty(); ++y) {
            png_read_row(png, line.data(), nullptr);
            const std::string& row = rows[y / static_cast<png_uint_32>(cellSize)];
            for (png_uint_32 x = 0; x < width; ++x) {
                const png_color colour = palette[line[x]];
                const auto is = [&](int red, int green, int blue) {
                    return colour.red == red && colour.green == green && colour.blue == blue;
                };
                const char cell = row[x / static_cast<png_uint_32>(cellSize)];
                const bool expected = cell == '#'   ? is(0, 0, 255)
                                      : cell == '+' ? is(255, 0, 0)
                                                    : is(255, 255, 255);
                if (!expected) {
                    fault = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    break;
                }
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return fault;
}

}  // namespace cli::testing

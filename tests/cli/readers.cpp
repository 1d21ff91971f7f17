/*
 * Runs outside programs on the tool's files and turns their output into pictures, fields, words
 * and lines that tests can compare. For a maze in a PDF, pdfMazeFault draws the page, turns its
 * words into pixel boxes at the same resolution, and passes both to pageMazeFault, which locates
 * the maze by its wall colour and samples the centre of each cell against the text rows. Failed
 * runs are recorded as test expectations and still return a value, while the fault and difference
 * functions return a message that is empty on agreement.
 */
#include "readers.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "tool_process.h"

namespace cli::testing {
namespace {

// qRgb sets the alpha byte to 255, which is why comparisons further down mask with 0xFFFFFF.
QRgb rgbOf(maze::Rgb colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

// Pads to six digits, so pure blue reads "0000ff" and not "ff".
std::string hex(QRgb colour) {
    return QString::number(colour & 0xFFFFFFu, 16).rightJustified(6, '0').toStdString();
}

}  // namespace

ReaderRun runReader(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Also returns false when the program never started, hence the install hint. The limit is 120
    // seconds, and the null device as input keeps a reader from waiting for typed text.
    const bool finished = process.waitForFinished(120'000);
    EXPECT_TRUE(finished) << program.toStdString() << " " << arguments.join(' ').toStdString()
                          << ": " << process.errorString().toStdString()
                          << " (scripts/install-deps.sh installs it)";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString() << " crashed";
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QImage svgPicture(const QString& path) {
    const ReaderRun run = runReader("rsvg-convert", {"--format", "png", path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Bytes that are not a PNG give a null image, and converting that leaves it null.
    return QImage::fromData(run.out, "PNG").convertToFormat(QImage::Format_RGB32);
}

QImage pdfPage(const QString& path, int page, int dpi) {
    // First and last page are the same, and with no output name pdftoppm writes the picture to its
    // standard output.
    const ReaderRun run =
        runReader("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page),
                               "-l", QString::number(page), "-singlefile", path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QImage::fromData(run.out, "PNG").convertToFormat(QImage::Format_RGB32);
}

QMap<QString, QString> pdfInfo(const QString& path) {
    const ReaderRun run = runReader("pdfinfo", {path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QMap<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(run.out).split('\n')) {
        // Splits at the first colon only, so a value such as a time, 10:20:30, stays whole. Lines
        // without a colon are dropped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

QStringList pdfText(const QString& path, int page) {
    const ReaderRun run = runReader(
        "pdftotext",
        {"-f", QString::number(page), "-l", QString::number(page), "-enc", "UTF-8", path, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines;
    // pdftotext ends a page with a form feed, so that separates lines too.
    for (const QString& line : QString::fromUtf8(run.out).split(QRegularExpression("[\n\f]"))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

QStringList pdfLines(const QString& path, int page) {
    const ReaderRun words = runReader("pdftotext", {"-bbox", "-f", QString::number(page), "-l",
                                                    QString::number(page), path, "-"});
    EXPECT_EQ(words.exitCode, 0) << words.err.toStdString();
    // By line top, then by left edge.
    QMap<double, QMap<double, QString>> lines;
    // The text group can stop at the first "<" because the output escapes that character inside
    // words.
    const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    for (auto match = word.globalMatch(QString::fromUtf8(words.out)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QString text = found.captured(3);
        text.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<");
        // The ampersand is decoded last: "&amp;lt;" must become the literal text "&lt;", and
        // decoding it earlier would turn it into "<".
        text.replace("&gt;", ">").replace("&amp;", "&");
        // Both maps sort by number, which gives the reading order. Words share a line only when
        // their yMin values are equal, so words of different heights on one baseline may land on
        // separate lines.
        lines[found.captured(2).toDouble()][found.captured(1).toDouble()] = text;
    }
    QStringList joined;
    for (const auto& line : lines)
        joined << QStringList(line.values()).join(' ');
    return joined;
}

std::vector<std::string> textRows(const QStringList& arguments) {
    const ToolRun run = runTool(QStringList(arguments) << "--format"
                                                       << "text");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<std::string> rows;
    // Output that ends in a newline splits into a last empty piece, which is no row of the maze.
    for (const QByteArray& row : run.out.split('\n')) {
        if (!row.isEmpty())
            rows.push_back(row.toStdString());
    }
    return rows;
}

std::vector<PdfWord> pdfWords(const QString& path, int page) {
    const ReaderRun run = runReader("pdftotext", {"-bbox", "-f", QString::number(page), "-l",
                                                  QString::number(page), path, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Unlike the pattern in pdfLines, this captures all four edges, because pixelBoxes needs the
    // whole box.
    const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
        "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(QString::fromUtf8(run.out)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QPointF topLeft(found.captured(1).toDouble(), found.captured(2).toDouble());
        const QPointF bottomRight(found.captured(3).toDouble(), found.captured(4).toDouble());
        words.push_back({found.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

std::vector<QRect> pixelBoxes(const std::vector<PdfWord>& words, int dpi) {
    std::vector<QRect> boxes;
    // A point is 1/72 inch. At 144 dpi the scale is 2, so a left edge of 10.3 becomes 20.6, rounds
    // down to 20 and is widened to 19; a right edge of 20.2 becomes 40.4, rounds up to 41 and is
    // widened to 42.
    const double scale = dpi / 72.0;
    for (const PdfWord& word : words) {
        const QRectF box = word.box;
        boxes.push_back(QRect(QPoint(static_cast<int>(std::floor(box.left() * scale)) - 1,
                                     static_cast<int>(std::floor(box.top() * scale)) - 1),
                              QPoint(static_cast<int>(std::ceil(box.right() * scale)) + 1,
                                     static_cast<int>(std::ceil(box.bottom() * scale)) + 1)));
    }
    return boxes;
}

QRect pageMazeBox(const QImage& page, const std::vector<QRect>& text, const CellColours& colours) {
    const QRgb wall = rgbOf(colours.wall);
    // Sum of the three channel differences, from 0 for equal colours to 765 between black and
    // white.
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    };
    // Text and marks are black on white, so their pixels are greys; a wall of colour is
    // told from them by its hue.
    const auto grey = [](QRgb pixel) {
        // A pixel counts as grey when its channels lie within 40 of each other: (120, 130, 125)
        // does, (200, 40, 40) does not.
        return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
                   std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) <
               40;
    };
    // A grey wall would fail the hue test itself, so for one the test is switched off and only the
    // `text` boxes keep words out.
    const bool greyWall = grey(wall);
    // Pixels at the maze's edge are blends; those nearer the wall colour than the page's
    // white count as wall.
    const auto wallLike = [&](QRgb pixel) {
        // For a black wall, grey 127 is 381 from black and 384 from white, so it counts as wall;
        // grey 128 is the reverse and does not.
        return distance(pixel, wall) < distance(pixel, qRgb(255, 255, 255)) &&
               (greyWall || !grey(pixel));
    };
    // The box starts inside out so that the first matching pixel sets all four edges; `right`
    // stays -1 when none matches.
    int left = page.width();
    int right = -1;
    int top = page.height();
    int bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (!wallLike(page.pixel(x, y)) ||
                std::any_of(text.begin(), text.end(),
                            [&](const QRect& box) { return box.contains(x, y); }))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // A QRect made from two points includes both, so its width is right - left + 1 pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::string pageMazeFault(const QImage& page, const std::vector<QRect>& text,
                          const std::vector<std::string>& rows, const CellColours& colours) {
    if (page.isNull())
        return "no page";
    const QRect box = pageMazeBox(page, text, colours);
    if (box.isNull())
        return "no wall on the page";
    // `rows` must not be empty. Dividing the box by the counts gives the cell size because the
    // outer ring of wall makes the box span the whole maze: 210 pixels over 21 columns are 10
    // each.
    const double columns = static_cast<double>(rows.front().size());
    const double cellWidth = box.width() / columns;
    const double cellHeight = box.height() / static_cast<double>(rows.size());
    // Scales the difference to the longer side, allowing about two pixels of rounding over the
    // whole maze. With 10-pixel columns, 31 rows in 311 pixels are off by 1 and pass; in 313
    // pixels they are off by 3 and fail.
    if (std::abs(cellWidth - cellHeight) * std::max(columns, double(rows.size())) > 2.0) {
        return "cells are not square: " + std::to_string(cellWidth) + " x " +
               std::to_string(cellHeight) + " pixels";
    }
    // In smaller cells the centre could fall on a blended edge pixel, and the exact comparison
    // below would fail.
    if (cellWidth < 4)
        return "cells of " + std::to_string(cellWidth) + " pixels are too small to sample";
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char cell = rows[y][x];
            // Any character not named here, and '+' when the path is hidden, is expected in the
            // passage colour.
            const maze::Rgb expected = cell == '#'                        ? colours.wall
                                       : cell == '@'                      ? maze::Rgb{0, 0, 0}
                                       : cell == '+' && colours.showsPath ? colours.path
                                                                          : colours.passage;
            // Half a cell is added to reach the centre: with the box at 5 and cells of 10 pixels,
            // column 3 is sampled at 5 + 35 = 40.
            const int px =
                box.left() + static_cast<int>((static_cast<double>(x) + 0.5) * cellWidth);
            const int py =
                box.top() + static_cast<int>((static_cast<double>(y) + 0.5) * cellHeight);
            const QRgb pixel = page.pixel(px, py) & 0xFFFFFFu;
            if (pixel != (rgbOf(expected) & 0xFFFFFFu)) {
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") '" + cell +
                       "' is " + hex(pixel) + ", expected " + hex(rgbOf(expected));
            }
        }
    }
    return "";
}

std::string pdfMazeFault(const QString& path, int page, int dpi,
                         const std::vector<std::string>& rows, const CellColours& colours) {
    // The picture and the word boxes must use the same page and dpi, or the boxes would mask the
    // wrong pixels.
    return pageMazeFault(pdfPage(path, page, dpi), pixelBoxes(pdfWords(path, page), dpi), rows,
                         colours);
}

std::string pictureDifference(const QImage& a, const QImage& b) {
    // Sizes are compared first because the loop reads `b` at coordinates taken from `a`. Two null
    // images have equal sizes and no pixels, so they count as the same; a test must check for null
    // separately.
    if (a.size() != b.size()) {
        return "sizes " + std::to_string(a.width()) + " x " + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + " x " + std::to_string(b.height());
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Alpha is ignored. The scan goes row by row, so the difference reported is the
            // topmost one, and the leftmost in its row.
            if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + hex(a.pixel(x, y)) + " and " + hex(b.pixel(x, y));
            }
        }
    }
    return "";
}

}  // namespace cli::testing

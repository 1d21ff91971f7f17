/*
 * Turns pixels back into rows of cells and puts the first wrong pixel into words, so a test can
 * judge a picture by what was drawn. readMaze checks that the image is large enough, then walks
 * the cells, then the area around them, and stops at the first fault. firstPixelNot does the
 * plainer check of one colour over a rectangle.
 */
#include "picture_cells.h"

#include <QString>

namespace ui::testing {
namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr int kSide = 600;
constexpr int kCell = 4;

// Drops the alpha byte: opaque blue, 0xff0000ff, becomes "#0000ff".
QString hex(QRgb colour) {
    return QStringLiteral("#%1").arg(colour & 0xffffffu, 6, 16, QLatin1Char('0'));
}

std::string describe(const QImage& image, int x, int y, const QString& expected) {
    return QStringLiteral("pixel (%1, %2) is %3, expected %4")
        .arg(x)
        .arg(y)
        .arg(hex(image.pixel(x, y)), expected)
        .toStdString();
}

}  // namespace

// After a fault, rows may hold the rows read before it, so look at fault first. With the origin at
// (24, 16), cell (2, 1) starts at pixel (32, 20).
MazeReading readMaze(const QImage& image, QPoint origin, int columns, int rows) {
    MazeReading reading;
    // Keeps the reads below inside the image as long as columns and rows are at most 150, which is
    // 600 / 4.
    if (image.width() < origin.x() + kSide || image.height() < origin.y() + kSide) {
        reading.fault = "the image does not hold the whole picture";
        return reading;
    }
    // Forces alpha to opaque, as in kBlue and kWhite, so that only the colour is compared.
    const auto rgb = [&](int x, int y) { return image.pixel(x, y) | 0xff000000u; };
    for (int cy = 0; cy < rows; ++cy) {
        std::string row;
        for (int cx = 0; cx < columns; ++cx) {
            const int left = origin.x() + cx * kCell;
            const int top = origin.y() + cy * kCell;
            const QRgb colour = rgb(left, top);
            if (colour != kBlue && colour != kWhite) {
                reading.fault = describe(image, left, top, QStringLiteral("blue or white"));
                return reading;
            }
            for (int x = left; x < left + kCell; ++x) {
                for (int y = top; y < top + kCell; ++y) {
                    if (rgb(x, y) != colour) {
                        reading.fault =
                            describe(image, x, y, QStringLiteral("the colour of its whole cell"));
                        return reading;
                    }
                }
            }
            row += colour == kBlue ? '#' : '.';
        }
        reading.rows.push_back(std::move(row));
    }
    for (int y = origin.y(); y < origin.y() + kSide; ++y) {
        for (int x = origin.x(); x < origin.x() + kSide; ++x) {
            // A maze of 128 x 64 cells covers 512 x 256 pixels; the rest of the square must be
            // white.
            const bool inMaze = x < origin.x() + columns * kCell && y < origin.y() + rows * kCell;
            if (!inMaze && rgb(x, y) != kWhite) {
                reading.fault = describe(image, x, y, QStringLiteral("white outside the maze"));
                return reading;
            }
        }
    }
    return reading;
}

std::string firstPixelNot(const QImage& image, QPoint origin, QSize size, QRgb colour) {
    for (int y = origin.y(); y < origin.y() + size.height(); ++y) {
        for (int x = origin.x(); x < origin.x() + size.width(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) != (colour | 0xff000000u)) {
                return describe(image, x, y, hex(colour));
            }
        }
    }
    return "";
}

}  // namespace ui::testing

// The programs a person opens the tool's files with, run from the tests: rsvg-convert
// (librsvg) for SVG, pdftoppm, pdfinfo and pdftotext (poppler) for PDF.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "maze/colours.h"

namespace cli::testing {

struct ReaderRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` and waits for it; a program that cannot be started or
// crashes fails the calling test.
ReaderRun runReader(const QString& program, const QStringList& arguments);

// The SVG file drawn by rsvg-convert at its own size; a null image when it fails.
QImage svgPicture(const QString& path);

// Page `page` (from 1) of a PDF drawn by pdftoppm at `dpi`; a null image when it fails.
QImage pdfPage(const QString& path, int page, int dpi);

// What pdfinfo says, by field ("Pages", "Title", "Page size", ...), values trimmed.
QMap<QString, QString> pdfInfo(const QString& path);

// The text of page `page` (from 1) as pdftotext reads it, lines trimmed, empty lines
// dropped.
QStringList pdfText(const QString& path, int page);

// The lines of page `page` (from 1) as drawn: pdftotext's words grouped by where they
// stand, top to bottom, each line's words joined by a blank.
QStringList pdfLines(const QString& path, int page);

// The rows of the maze the tool writes as text with `arguments`; a failing run fails
// the calling test.
std::vector<std::string> textRows(const QStringList& arguments);

// Colours the cells are drawn in, by the character of their row text.
struct CellColours {
    maze::Rgb wall = maze::kWallColour;
    maze::Rgb passage = maze::kPassageColour;
    maze::Rgb path{255, 0, 0};
    // Whether '+' cells show the path colour (else the passage colour).
    bool showsPath = true;
};

// A word pdftotext finds on a page, and its box in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of page `page` (from 1), in pdftotext's order.
std::vector<PdfWord> pdfWords(const QString& path, int page);

// The pixels of `words` on a page drawn at `dpi`, with a pixel more all round for the
// smoothing of their glyphs.
std::vector<QRect> pixelBoxes(const std::vector<PdfWord>& words, int dpi);

// Where a maze drawn with square cells stands in `page`: the bounding box of the pixels
// nearer the wall colour than white (its outer ring is wall), leaving out the pixels in
// `text` and, unless the wall is grey itself, the grey ones (the page's words, the doors'
// arrows and marks, black on white). A null rectangle when there is no wall.
QRect pageMazeBox(const QImage& page, const std::vector<QRect>& text, const CellColours& colours);

// Empty when, in `page`, the maze at pageMazeBox shows `rows`: each cell's centre must be
// exactly its colour ('@' for a cell marked in black). Otherwise what is wrong, naming the
// first cell that differs.
std::string pageMazeFault(const QImage& page, const std::vector<QRect>& text,
                          const std::vector<std::string>& rows, const CellColours& colours);

// The same for page `page` (from 1) of a PDF drawn by pdftoppm at `dpi`, leaving out the
// page's words as pdftotext finds them.
std::string pdfMazeFault(const QString& path, int page, int dpi,
                         const std::vector<std::string>& rows, const CellColours& colours);

// Empty when `a` and `b` have the same size and pixels; otherwise the first difference.
std::string pictureDifference(const QImage& a, const QImage& b);

}  // namespace cli::testing

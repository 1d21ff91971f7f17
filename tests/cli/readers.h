// The programs a person opens the tool's files with, run from the tests: rsvg-convert
// (librsvg) for SVG, pdftoppm, pdfinfo and pdftotext (poppler) for PDF.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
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

// Empty when, in `page`, a maze drawn with square cells shows `rows`: the bounding box of
// the pixels nearer the wall colour than white above pixel row `above` is taken for the
// maze (its outer ring is wall), and each cell's centre must be exactly its colour.
// Otherwise what is wrong, naming the first cell that differs.
std::string pageMazeFault(const QImage& page, int above, const std::vector<std::string>& rows,
                          const CellColours& colours);

// The same for page `page` (from 1) of a PDF drawn by pdftoppm at `dpi`, above the
// page's text (the caption) as pdftotext finds it.
std::string pdfMazeFault(const QString& path, int page, int dpi,
                         const std::vector<std::string>& rows, const CellColours& colours);

// Empty when `a` and `b` have the same size and pixels; otherwise the first difference.
std::string pictureDifference(const QImage& a, const QImage& b);

}  // namespace cli::testing

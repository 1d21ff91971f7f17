#include "formats/format_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/csv_format.h"
#include "formats/graph_format.h"
#include "formats/pdf_writer.h"
#include "formats/png_format.h"
#include "formats/svg_format.h"
#include "formats/text_format.h"
#include "formats/tiled_format.h"
#include "maze/ascii.h"

namespace formats {
namespace {

std::string sizeText(const RowSource& maze) {
    return std::to_string(maze.columns()) + " x " + std::to_string(maze.rows());
}

std::optional<std::string> writeTextDocument(Document& document, ByteSink& sink,
                                             const RowProgress& progress) {
    return writeText(document.make(0), sink, progress);
}

std::optional<std::string> writePngDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    const RowSource& maze = document.make(0);
    PngStyle style;
    style.cellSize = document.style().cellSize;
    style.colours = document.style().colours;
    style.drawsPath = document.style().solution;
    style.transparentOutside = document.style().transparentOutside;
    return writePng(maze, style, document.metadata(), sink, progress);
}

std::optional<std::string> writeSvgDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    const RowSource& maze = document.make(0);
    SvgStyle style;
    style.cellSize = document.style().cellSize;
    style.colours = document.style().colours;
    style.drawsPath = document.style().solution;
    style.title = "Maze of " + sizeText(maze) + " cells: " + document.mazeCommand(0);
    return writeSvg(maze, style, document.metadata(), sink, progress);
}

std::optional<std::string> writePdfDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    const PdfModule::Loaded loaded = PdfModule::load();
    if (!loaded.module)
        return loaded.failure;
    return loaded.module->write(document, sink, progress);
}

std::optional<std::string> writeCsvDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    return writeCsv(document.make(0), sink, progress);
}

TiledStyle tiledStyle(const Document& document) {
    TiledStyle style;
    style.tileSize = document.style().cellSize;
    style.colours = document.style().colours;
    style.pictureName = document.style().sideFile;
    return style;
}

// "level.tmj" -> "level.tiles.png": the map's name without its ending, so that the two
// files sort together; any other name ("level", "level.map") keeps its whole name.
std::string tmjPicturePath(std::string_view path) {
    std::string stem(path);
    if (maze::asciiLowered(extensionOf(path)) == "tmj")
        stem.resize(stem.size() - 4);
    return stem.append(".tiles.png");
}

std::optional<std::string> writeTmjPicture(Document& document, ByteSink& sink) {
    return writeTilesPicture(tiledStyle(document), sink);
}

std::optional<std::string> writeTmjDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    const RowSource& maze = document.make(0);
    return writeTiledJson(maze, tiledStyle(document), document.metadata(), sink, progress);
}

std::optional<std::string> writeTmxDocument(Document& document, ByteSink& sink,
                                            const RowProgress& progress) {
    const RowSource& maze = document.make(0);
    return writeTmx(maze, tiledStyle(document), document.metadata(), sink, progress);
}

std::optional<std::string> writeGraphDocument(Document& document, ByteSink& sink,
                                              const RowProgress& progress) {
    const RowSource& maze = document.make(0);
    GraphStyle style;
    style.cells = document.style().graphCells;
    return writeGraph(maze, style, document.metadata(), sink, progress);
}

std::optional<std::string> pdfRefuses(std::uint32_t columns, std::uint32_t rows,
                                      std::uint32_t count) {
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    if (columns > kMaxPdfSide || rows > kMaxPdfSide) {
        return "a PDF takes mazes of up to " + std::to_string(kMaxPdfSide) + " x " +
               std::to_string(kMaxPdfSide) + " cells; " + size + " is too large";
    }
    const std::uint64_t cells = std::uint64_t{columns} * rows * count;
    if (cells > kMaxPdfCells) {
        return "a PDF takes up to " + std::to_string(kMaxPdfCells) + " cells in all; " +
               std::to_string(count) + " mazes of " + size + " cells are " + std::to_string(cells);
    }
    return std::nullopt;
}

std::optional<std::string> pdfPrepare() {
    const PdfModule::Loaded loaded = PdfModule::load();
    if (!loaded.module)
        return loaded.failure;
    return std::nullopt;
}

constexpr std::array<FormatRow, 8> kFormats = {{
    {Format::Text, "text", ".txt", "text (one line per row, '#' wall, '.' passage)", false, false,
     "", writeTextDocument, nullptr, nullptr, nullptr, nullptr, false},
    {Format::Png, "png", ".png", "png", true, false, "\x89PNG\r\n\x1a\n", writePngDocument, nullptr,
     nullptr, nullptr, nullptr},
    {Format::Svg, "svg", ".svg", "svg", true, false, "", writeSvgDocument, nullptr, nullptr,
     nullptr, nullptr},
    {Format::Pdf, "pdf", ".pdf", "pdf", true, true, "%PDF-", writePdfDocument, pdfRefuses,
     pdfPrepare, nullptr, nullptr},
    {Format::Csv, "csv", ".csv", "csv (one line per row: 0 wall, 1 passage, 2 solution, 3 door)",
     false, false, "", writeCsvDocument, nullptr, nullptr, nullptr, nullptr, false},
    {Format::Tmj, "tmj", ".tmj", "tmj (Tiled JSON map)", false, false, "", writeTmjDocument,
     nullptr, nullptr, tmjPicturePath, writeTmjPicture},
    {Format::Tmx, "tmx", ".tmx", "tmx (Tiled XML map)", false, false, "", writeTmxDocument, nullptr,
     nullptr, nullptr, nullptr},
    {Format::Graph, "graph", ".json",
     "graph (JSON: doors, junctions and dead ends, and the "
     "corridors between them)",
     false, false, "", writeGraphDocument, nullptr, nullptr, nullptr, nullptr},
}};

// formatRow() finds a row by its format's number.
static_assert([] {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (static_cast<std::size_t>(kFormats[i].format) != i)
            return false;
    }
    return true;
}());

bool isLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (maze::asciiLower(c) >= 'a' && maze::asciiLower(c) <= 'z');
}

// "a, b or c" / "a, b and c".
std::string listed(const std::vector<std::string>& items, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += i + 1 == items.size() ? std::string(" ") + std::string(last) + " " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::span<const FormatRow> formatTable() {
    return kFormats;
}

const FormatRow& formatRow(Format format) {
    return kFormats[static_cast<std::size_t>(format)];
}

const FormatRow* formatNamed(std::string_view name) {
    for (const FormatRow& row : kFormats) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

std::string_view extensionOf(std::string_view path) {
    const std::string_view last = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = last.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    const std::string_view extension = last.substr(dot + 1);
    const bool word =
        !extension.empty() && std::all_of(extension.begin(), extension.end(), isLetterOrDigit);
    const bool letter =
        std::any_of(extension.begin(), extension.end(), [](char c) { return c < '0' || c > '9'; });
    return word && letter ? extension : std::string_view();
}

const FormatRow* formatOfName(std::string_view path) {
    const std::string extension = maze::asciiLowered(extensionOf(path));
    for (const FormatRow& row : kFormats) {
        if (!extension.empty() && row.suffix.substr(1) == extension)
            return &row;
    }
    return nullptr;
}

std::string formatNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : kFormats)
        names.emplace_back(row.name);
    return listed(names, "or");
}

std::string formatNamesWithSuffixes() {
    std::vector<std::string> names;
    for (const FormatRow& row : kFormats)
        names.push_back(std::string(row.name) + " (" + std::string(row.suffix) + ")");
    return listed(names, "and");
}

}  // namespace formats

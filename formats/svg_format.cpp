#include "formats/svg_format.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "formats/cell_segments.h"
#include "formats/colour.h"
#include "formats/metadata_text.h"

namespace formats {
namespace {

// Appends a number given in halves (v2 = 2 v), shortest: 3 -> "1.5", 1 -> ".5",
// -4 -> "-2".
void appendHalves(std::string& out, std::int64_t v2) {
    if (v2 < 0)
        out += '-';
    const std::uint64_t magnitude = static_cast<std::uint64_t>(v2 < 0 ? -v2 : v2);
    if (magnitude / 2 != 0 || magnitude % 2 == 0) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 2).ptr;
        out.append(digits, end);
    }
    if (magnitude % 2 != 0)
        out += ".5";
}

// Appends command letter, x and y: "m3 -1.5" is written "m3-1.5".
void appendMove(std::string& out, char command, std::int64_t x2, std::int64_t y2) {
    out += command;
    appendHalves(out, x2);
    if (y2 >= 0)
        out += ' ';
    appendHalves(out, y2);
}

// Path data for cell segments drawn as strokes one unit wide with butt ends: a row
// segment runs along its cells' middle line y + 1/2 from x to x + length, a column
// segment along x + 1/2; the stroke then covers exactly its cells. Positions are kept
// in halves so the arithmetic stays exact.
class PathData {
  public:
    void add(const CellSegment& segment, std::string& out) {
        const std::int64_t x2 = 2 * std::int64_t{segment.x} + (segment.vertical ? 1 : 0);
        const std::int64_t y2 = 2 * std::int64_t{segment.y} + (segment.vertical ? 0 : 1);
        // Each move is relative to the last point, or absolute where that is shorter.
        relative_.clear();
        appendMove(relative_, 'm', x2 - x2_, y2 - y2_);
        absolute_.clear();
        appendMove(absolute_, 'M', x2, y2);
        out += started_ && relative_.size() < absolute_.size() ? relative_ : absolute_;
        out += segment.vertical ? 'v' : 'h';
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, segment.length).ptr);
        started_ = true;
        x2_ = x2 + (segment.vertical ? 0 : 2 * std::int64_t{segment.length});
        y2_ = y2 + (segment.vertical ? 2 * std::int64_t{segment.length} : 0);
    }

  private:
    bool started_ = false;
    std::int64_t x2_ = 0;
    std::int64_t y2_ = 0;
    std::string relative_;
    std::string absolute_;
};

class Writer {
  public:
    explicit Writer(ByteSink& sink) : sink_(sink) {}

    std::string& buffer() { return buffer_; }

    // Hands the buffer to the sink once it holds enough, or always when `force`.
    std::optional<std::string> flush(bool force = false) {
        if (buffer_.empty() || (!force && buffer_.size() < kPiece))
            return std::nullopt;
        auto failure = sink_.write(buffer_);
        buffer_.clear();
        return failure;
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    ByteSink& sink_;
    std::string buffer_;
};

// Writes the d attribute's value for the cells of `kind`, reading every row once.
std::optional<std::string> writePathData(const RowSource& maze, char kind, Writer& writer,
                                         const std::function<void(std::uint32_t)>& rowDone) {
    std::vector<char> cells(maze.columns());
    CellSegments segments(maze.columns());
    PathData path;
    std::string& out = writer.buffer();
    const auto add = [&](const CellSegment& segment) { path.add(segment, out); };
    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        const std::size_t before = out.size();
        segments.addRow(y, cells.data(), kind, add);
        // A line a row keeps the file readable in an editor at a byte a row.
        if (out.size() != before)
            out += '\n';
        if (auto failure = writer.flush())
            return failure;
        rowDone(y);
    }
    segments.finish(maze.rows(), add);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeSvg(const RowSource& maze, const SvgStyle& style,
                                    const Metadata& metadata, ByteSink& sink,
                                    const RowProgress& progress) {
    Writer writer(sink);
    std::string& out = writer.buffer();
    const std::uint64_t size = static_cast<std::uint64_t>(style.cellSize);
    const std::string width = std::to_string(maze.columns() * size);
    const std::string height = std::to_string(maze.rows() * size);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width +
           "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
           "\" shape-rendering=\"crispEdges\">\n";
    out += "<title>" + xmlEscaped(style.title) + "</title>\n";
    out += "<metadata>\n";
    out += std::string(kSvgSettingsElement) + "xmlns:mazegen=\"urn:x-mazegen:settings\"";
    for (const auto& [key, value] : metadata)
        out += "\n  " + key + "=\"" + percentEncoded(value) + "\"";
    out += "/>\n</metadata>\n";
    out += "<g transform=\"scale(" + std::to_string(style.cellSize) + ")\">\n";
    out += "<rect width=\"" + std::to_string(maze.columns()) + "\" height=\"" +
           std::to_string(maze.rows()) + "\" fill=\"" + colourText(style.colours.passage) +
           "\"/>\n";

    // Progress counts rows read, over one pass or two.
    const std::uint32_t passes = style.drawsPath ? 2 : 1;
    std::uint32_t pass = 0;
    std::uint32_t reported = 0;
    const auto rowDone = [&](std::uint32_t y) {
        if (!progress || (y % 64 != 63 && y + 1 != maze.rows()))
            return;
        const std::uint64_t done = (std::uint64_t{pass} * maze.rows() + y + 1) / passes;
        if (done != reported) {
            reported = static_cast<std::uint32_t>(done);
            progress(reported);
        }
    };

    out +=
        "<path id=\"walls\" fill=\"none\" stroke=\"" + colourText(style.colours.wall) + "\" d=\"";
    if (auto failure = writePathData(maze, kWallCell, writer, rowDone))
        return failure;
    out += "\"/>\n";
    if (style.drawsPath) {
        ++pass;
        out += "<path id=\"solution\" fill=\"none\" stroke=\"" + colourText(style.colours.path) +
               "\" d=\"";
        if (auto failure = writePathData(maze, kPathCell, writer, rowDone))
            return failure;
        out += "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return writer.flush(true);
}

}  // namespace formats

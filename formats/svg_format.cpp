#include "formats/svg_format.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "formats/cell_segments.h"
#include "formats/colour.h"
#include "formats/metadata_text.h"

namespace formats {
namespace {

// Decimal digits of n, by comparisons rather than divisions.
int digits(std::uint64_t n) {
    int count = 1;
    for (std::uint64_t power = 10; n >= power && count < 19; power *= 10)
        ++count;
    return count;
}

// Characters putHalves() writes for v2.
int halvesLength(std::int64_t v2) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(v2 < 0 ? -v2 : v2);
    return (v2 < 0 ? 1 : 0) +
           (magnitude / 2 != 0 || magnitude % 2 == 0 ? digits(magnitude / 2) : 0) +
           (magnitude % 2 != 0 ? 2 : 0);
}

// Writes a number given in halves (v2 = 2 v) at `p`, shortest: 3 -> "1.5", 1 -> ".5",
// -4 -> "-2"; returns the end. At most 23 characters.
char* putHalves(char* p, std::int64_t v2) {
    if (v2 < 0)
        *p++ = '-';
    const std::uint64_t magnitude = static_cast<std::uint64_t>(v2 < 0 ? -v2 : v2);
    if (magnitude / 2 != 0 || magnitude % 2 == 0)
        p = std::to_chars(p, p + 20, magnitude / 2).ptr;
    if (magnitude % 2 != 0) {
        *p++ = '.';
        *p++ = '5';
    }
    return p;
}

// Characters putMove() writes.
int moveLength(std::int64_t x2, std::int64_t y2) {
    return 1 + halvesLength(x2) + (y2 >= 0 ? 1 : 0) + halvesLength(y2);
}

// Writes command letter, x and y at `p`: "m3 -1.5" is written "m3-1.5"; returns the end.
char* putMove(char* p, char command, std::int64_t x2, std::int64_t y2) {
    *p++ = command;
    p = putHalves(p, x2);
    if (y2 >= 0)
        *p++ = ' ';
    return putHalves(p, y2);
}

// Path data for cell segments drawn as strokes one unit wide with butt ends: a row
// segment runs along its cells' middle line y + 1/2 from x to x + length, a column
// segment along x + 1/2; the stroke then covers exactly its cells. Positions are kept
// in halves so the arithmetic stays exact.
class PathData {
  public:
    // The most characters add() writes.
    static constexpr std::size_t kLongest = 64;

    // Writes the segment at `p` and returns the end.
    char* add(const CellSegment& segment, char* p) {
        const std::int64_t x2 = 2 * std::int64_t{segment.x} + (segment.vertical ? 1 : 0);
        const std::int64_t y2 = 2 * std::int64_t{segment.y} + (segment.vertical ? 0 : 1);
        // Each move is relative to the last point, or absolute where that is shorter.
        if (started_ && moveLength(x2 - x2_, y2 - y2_) < moveLength(x2, y2))
            p = putMove(p, 'm', x2 - x2_, y2 - y2_);
        else
            p = putMove(p, 'M', x2, y2);
        *p++ = segment.vertical ? 'v' : 'h';
        p = std::to_chars(p, p + 10, segment.length).ptr;
        started_ = true;
        x2_ = x2 + (segment.vertical ? 0 : 2 * std::int64_t{segment.length});
        y2_ = y2 + (segment.vertical ? 2 * std::int64_t{segment.length} : 0);
        return p;
    }

  private:
    bool started_ = false;
    std::int64_t x2_ = 0;
    std::int64_t y2_ = 0;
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
    // Segments are written into a block of characters, which goes into the buffer when
    // full and at each row's end: millions of appends of a few characters cost more
    // than the maze.
    std::vector<char> block(std::size_t{1} << 14);
    char* at = block.data();
    char* const limit = block.data() + block.size() - PathData::kLongest;
    const auto add = [&](const CellSegment& segment) {
        if (at > limit) {
            out.append(block.data(), at);
            at = block.data();
        }
        at = path.add(segment, at);
    };
    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        const std::size_t before = out.size();
        segments.addRow(y, cells.data(), kind, add);
        // A line a row keeps the file readable in an editor at a byte a row.
        if (out.size() != before || at != block.data()) {
            *at++ = '\n';
            out.append(block.data(), at);
            at = block.data();
        }
        if (auto failure = writer.flush())
            return failure;
        rowDone(y);
    }
    segments.finish(maze.rows(), add);
    out.append(block.data(), at);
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

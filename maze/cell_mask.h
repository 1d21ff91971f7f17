// The shape of a maze: which cells of its area belong to it. A cell outside the shape is
// never carved, and the corridor tests read it as they read a cell beyond the area, so
// the shape's own edge cells become the maze's wall border, as the area's border is for
// a plain maze.
//
// A shape is kept as runs of inside cells, row by row, and rows that sample the same
// row of a picture share its runs: a circle at 32768 x 32768 cells takes about half a
// megabyte, where a bit a cell would take 128 MiB.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace maze {

// Columns [begin, end) of one row.
struct CellRun {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    friend bool operator==(const CellRun&, const CellRun&) = default;
};

struct CellPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// A picture of a shape at its own resolution, `width` x `height` pixels: the runs of
// inside pixels of row y are runs[rowStart[y] .. rowStart[y + 1]), in order, each at least
// a pixel long, with at least a pixel between two of them.
struct MaskPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<CellRun> runs;
    std::vector<std::size_t> rowStart{0};

    // Adds the next row. Precondition: `row` holds runs as above, inside 0 .. width.
    void addRow(std::span<const CellRun> row);
    std::span<const CellRun> row(std::uint32_t y) const {
        return {runs.data() + rowStart[y], runs.data() + rowStart[y + 1]};
    }
    friend bool operator==(const MaskPicture&, const MaskPicture&) = default;
};

// The built-in shapes, fitted to the maze's area: an ellipse touching its four sides
// (a circle on a square area), the same with a hole of half its size in the middle, and
// the rhombus whose corners are the middles of the four sides.
enum class Shape : std::uint8_t { Circle, Ring, Diamond };

// "circle", "ring", "diamond".
std::string_view shapeName(Shape shape);
// The inverse of shapeName; nullopt for any other text.
std::optional<Shape> shapeFromName(std::string_view name);

// `shape` drawn on `columns` x `rows` cells, one pixel a cell. Its cells are those whose
// centre lies inside the figure (on its outline included), computed in integers, so
// every machine draws the same shape. Precondition: both sides 1 to 65535.
MaskPicture shapePicture(Shape shape, std::uint32_t columns, std::uint32_t rows);

class CellMask {
  public:
    // `picture` scaled to `columns` x `rows` cells by nearest sample: cell (x, y) is
    // inside when pixel (x * width / columns, y * height / rows) is. Preconditions: the
    // picture has pixels, and both sides are 1 to 65535 cells.
    CellMask(const MaskPicture& picture, std::uint32_t columns, std::uint32_t rows);

    std::uint32_t columns() const { return columns_; }
    std::uint32_t rows() const { return static_cast<std::uint32_t>(rowPattern_.size()); }

    // The runs of inside cells of row y, in order. Precondition: y < rows().
    std::span<const CellRun> row(std::uint32_t y) const {
        const std::uint32_t pattern = rowPattern_[y];
        return {runs_.data() + patternStart_[pattern], runs_.data() + patternStart_[pattern + 1]};
    }
    // False for any cell beyond the area.
    bool inside(std::int64_t x, std::int64_t y) const;
    // Whether a corridor may start at (x, y): the cell and its eight neighbours are inside,
    // so that it is walled in on every side. Every cell a corridor carves is such a cell.
    bool interior(std::int64_t x, std::int64_t y) const;

    // The first interior cell in reading order (row, then column), or nullopt when there
    // is none: then the shape has no room for a corridor.
    std::optional<CellPosition> firstInterior() const;

    // Where the corridors of a shape in pieces start: `first`, then the first interior
    // cell (reading order) of each other piece, pieces in the order of those cells. A
    // piece is a set of interior cells joined side to side; corridors never pass from one
    // piece to another, as every carved cell is interior. Precondition: interior(first).
    // Memory: 12 bytes for each run of interior cells of a row.
    std::vector<CellPosition> pieceStarts(CellPosition first) const;

  private:
    // The runs of interior cells of row y, appended to `out`.
    void interiorRuns(std::uint32_t y, std::vector<CellRun>& out) const;

    std::uint32_t columns_;
    std::vector<CellRun> runs_;
    std::vector<std::size_t> patternStart_;
    std::vector<std::uint32_t> rowPattern_;
};

}  // namespace maze

// Covers the cells of one kind with few straight segments, a row at a time: what the SVG
// and PDF writers draw, so that a maze is a few hundred thousand strokes rather than a
// million squares.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace formats {

// Cells x .. x + length - 1 of row y, or rows y .. y + length - 1 of column x.
struct CellSegment {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t length = 0;
    bool vertical = false;
    friend bool operator==(const CellSegment&, const CellSegment&) = default;
};

// Reads a grid of `columns` cells a row, top row first, and calls emit(CellSegment) so
// that every cell of the chosen kind is in at least one segment and no other cell is in
// any. Each run of two or more such cells in a row is one horizontal segment. A cell
// alone in its row is covered by a vertical segment: its column's whole run of the kind,
// which may overlap horizontal segments (drawn in one colour, that changes nothing) and
// so covers every lone cell of that run at once. On walls of a 1024² maze this gives
// about a fifth of a segment a cell.
//
// addRow(y, ...) emits the vertical segments that ended on row y - 1, by column, and then
// row y's horizontal segments from left to right; finish() emits those still open. Memory
// is a few words a column, whatever the number of rows.
class CellSegments {
  public:
    explicit CellSegments(std::uint32_t columns)
        : openSince_(columns, kNotOpen), hasLoneCell_(columns, 0) {}

    // Precondition: rows come in order, y = 0, 1, ...; cells holds the row's columns.
    template <typename Emit>
    void addRow(std::uint32_t y, const char* cells, char kind, Emit&& emit) {
        horizontal_.clear();
        const auto columns = static_cast<std::uint32_t>(openSince_.size());
        std::uint32_t x = 0;
        while (x < columns) {
            if (cells[x] != kind) {
                close(x, y, emit);
                ++x;
                continue;
            }
            std::uint32_t end = x + 1;
            while (end < columns && cells[end] == kind)
                ++end;
            if (end - x > 1)
                horizontal_.push_back({x, y, end - x, false});
            else
                hasLoneCell_[x] = 1;
            for (std::uint32_t column = x; column < end; ++column) {
                if (openSince_[column] == kNotOpen)
                    openSince_[column] = y;
            }
            x = end;
        }
        for (const CellSegment& segment : horizontal_)
            emit(segment);
    }

    // Emits the vertical segments still open after the last row, `rows` being its y + 1.
    template <typename Emit>
    void finish(std::uint32_t rows, Emit&& emit) {
        for (std::uint32_t x = 0; x < openSince_.size(); ++x)
            close(x, rows, emit);
    }

  private:
    static constexpr std::uint32_t kNotOpen = std::numeric_limits<std::uint32_t>::max();

    // Ends column x's run before row y; it is a segment only if it holds a lone cell.
    template <typename Emit>
    void close(std::uint32_t x, std::uint32_t y, Emit& emit) {
        if (openSince_[x] == kNotOpen)
            return;
        if (hasLoneCell_[x])
            emit(CellSegment{x, openSince_[x], y - openSince_[x], true});
        openSince_[x] = kNotOpen;
        hasLoneCell_[x] = 0;
    }

    // The row where each column's current run of the kind began, or kNotOpen.
    std::vector<std::uint32_t> openSince_;
    std::vector<std::uint8_t> hasLoneCell_;
    std::vector<CellSegment> horizontal_;
};

}  // namespace formats

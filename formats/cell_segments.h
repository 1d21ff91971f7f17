// Covers the cells of one kind with few straight segments, a row at a time: what the SVG
// and PDF writers draw, so that a maze is a few hundred thousand strokes rather than a
// million squares.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
//
// A row is looked at as bit masks, 64 columns a word: which cells are of the kind, and
// which columns have a run open. The work then goes by runs and by run ends rather than
// by cell, which matters as a 4096² maze has 16 million cells and a few million runs.
class CellSegments {
  public:
    explicit CellSegments(std::uint32_t columns)
        : columns_(columns),
          openSince_(columns, 0),
          kind_((std::size_t{columns} + 63) / 64, 0),
          open_(kind_.size(), 0),
          lone_(kind_.size(), 0),
          found_(columns / 2 + 1) {}

    // Precondition: rows come in order, y = 0, 1, ...; cells holds the row's columns.
    template <typename Emit>
    void addRow(std::uint32_t y, const char* cells, char kind, Emit&& emit) {
        markKind(cells, kind);
        const std::size_t words = kind_.size();
        // Vertical runs that ended on the row above and hold a lone cell, by column.
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t ending = open_[w] & ~kind_[w];
            for (std::uint64_t bits = ending & lone_[w]; bits != 0; bits &= bits - 1) {
                const std::uint32_t x = column(w, bits);
                emit(CellSegment{x, openSince_[x], y - openSince_[x], true});
            }
            lone_[w] &= ~ending;
        }
        // This row's runs, from the cells whose left or right neighbour is not of the
        // kind: a cell that is both is lone, the others start or end a run of two or
        // more. The i-th start and the i-th end are one run.
        std::size_t starts = 0;
        std::size_t ends = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t k = kind_[w];
            const std::uint64_t left = (k << 1) | (w > 0 ? kind_[w - 1] >> 63 : 0);
            const std::uint64_t right = (k >> 1) | (w + 1 < words ? kind_[w + 1] << 63 : 0);
            const std::uint64_t first = k & ~left;
            const std::uint64_t last = k & ~right;
            lone_[w] |= first & last;
            for (std::uint64_t bits = first & ~last; bits != 0; bits &= bits - 1)
                found_[starts++] = {column(w, bits), y, 0, false};
            for (std::uint64_t bits = last & ~first; bits != 0; bits &= bits - 1) {
                CellSegment& run = found_[ends++];
                run.length = column(w, bits) + 1 - run.x;
            }
        }
        // Vertical runs that start on this row.
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint64_t bits = kind_[w] & ~open_[w]; bits != 0; bits &= bits - 1)
                openSince_[column(w, bits)] = y;
            open_[w] = kind_[w];
        }
        for (std::size_t i = 0; i < starts; ++i)
            emit(found_[i]);
    }

    // Emits the vertical segments still open after the last row, `rows` being its y + 1.
    template <typename Emit>
    void finish(std::uint32_t rows, Emit&& emit) {
        for (std::size_t w = 0; w < open_.size(); ++w) {
            for (std::uint64_t bits = open_[w] & lone_[w]; bits != 0; bits &= bits - 1) {
                const std::uint32_t x = column(w, bits);
                emit(CellSegment{x, openSince_[x], rows - openSince_[x], true});
            }
            open_[w] = 0;
            lone_[w] = 0;
        }
    }

  private:
    // Sets kind_ from the row: bit x % 64 of word x / 64 for each cell x of the kind,
    // bits past the last column clear.
    void markKind(const char* cells, char kind) {
        for (std::size_t w = 0; w < kind_.size(); ++w) {
            const char* word = cells + w * 64;
            const std::size_t count = std::min<std::size_t>(64, columns_ - w * 64);
            std::uint64_t bits = 0;
#if defined(__SSE2__)
            if (count == 64) {
                const __m128i wanted = _mm_set1_epi8(kind);
                for (int part = 0; part < 4; ++part) {
                    const __m128i chars =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + part * 16));
                    const auto mask = static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(chars, wanted)));
                    bits |= std::uint64_t{mask} << (part * 16);
                }
                kind_[w] = bits;
                continue;
            }
#endif
            for (std::size_t i = 0; i < count; ++i)
                bits |= std::uint64_t{word[i] == kind} << i;
            kind_[w] = bits;
        }
    }

    // The column of the lowest bit set in word w.
    static std::uint32_t column(std::size_t w, std::uint64_t bits) {
        return static_cast<std::uint32_t>(w * 64 +
                                          static_cast<std::size_t>(std::countr_zero(bits)));
    }

    std::uint32_t columns_;
    // The row where each open column's current run of the kind began.
    std::vector<std::uint32_t> openSince_;
    // As bits, 64 columns a word: this row's cells of the kind, the columns with a run
    // open, and the open runs that hold a lone cell.
    std::vector<std::uint64_t> kind_;
    std::vector<std::uint64_t> open_;
    std::vector<std::uint64_t> lone_;
    // A row's runs of two or more cells: at most one every two columns.
    std::vector<CellSegment> found_;
};

}  // namespace formats

// What the map formats (CSV, Tiled maps and the graph) share: the numbers they give the
// cells, how they keep the settings as text that any JSON or XML reader takes, and a
// buffer that hands their text to the sink in large pieces.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/row_source.h"

namespace formats {

// The number of each kind of cell, in CSV files and (plus one) as Tiled tile ids.
enum class CellCode : std::uint8_t { Wall = 0, Passage = 1, Solution = 2, Door = 3 };

// Whether cell (x, y) lies in the outer ring of a maze of columns x rows cells, where
// every passage is a door.
inline bool inOuterRing(std::uint32_t x, std::uint32_t y, std::uint32_t columns,
                        std::uint32_t rows) {
    return x == 0 || y == 0 || x + 1 == columns || y + 1 == rows;
}

// The code of a cell written as kWallCell, kPassageCell or kPathCell; a passage in the
// outer ring is a door, on the solution or not.
inline CellCode cellCode(char cell, bool outerRing) {
    if (cell == kWallCell)
        return CellCode::Wall;
    if (outerRing)
        return CellCode::Door;
    return cell == kPathCell ? CellCode::Solution : CellCode::Passage;
}

// `bytes` as plain text that JSON and XML can hold and percentDecoded
// (formats/metadata_text.h) reads back exactly: '%', control characters (below 0x20 and
// 0x7f) and every byte that is not part of valid UTF-8 are written as %XX; the rest,
// blanks and valid UTF-8 included, stays as it is, so "mazegen-cli 0.1.0" stays readable.
std::string keptValue(std::string_view bytes);

// Appends `text` as a JSON string, in quotes, with '"', '\' and control characters
// escaped. Precondition: `text` is valid UTF-8 (as keptValue gives).
void appendJsonString(std::string& out, std::string_view text);

inline void appendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Text gathered in pieces of about a megabyte, each handed to the sink when full, so
// that memory stays small whatever the size of the file.
class PieceWriter {
  public:
    explicit PieceWriter(ByteSink& sink) : sink_(sink) { text_.reserve(kPiece + 4096); }

    // The text not yet written; append to it, then call flushWhenFull().
    std::string& text() { return text_; }

    // Writes the text when it holds a piece. Returns the sink's reason when it fails.
    std::optional<std::string> flushWhenFull() {
        return text_.size() >= kPiece ? flush() : std::nullopt;
    }

    // Writes whatever text is left. Returns the sink's reason when it fails.
    std::optional<std::string> flush() {
        if (text_.empty())
            return std::nullopt;
        auto failure = sink_.write(text_);
        text_.clear();
        return failure;
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    ByteSink& sink_;
    std::string text_;
};

}  // namespace formats

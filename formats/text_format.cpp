#include "formats/text_format.h"

#include <algorithm>
#include <vector>

namespace formats {

std::optional<std::string> writeText(const RowSource& maze, ByteSink& sink,
                                     const RowProgress& progress) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::size_t line = std::size_t{maze.columns()} + 1;
    // A small maze needs no megabyte: fresh memory costs a page fault a page.
    const std::size_t rowsPerPiece =
        std::min<std::size_t>(maze.rows(), std::max<std::size_t>(1, kPiece / line));
    std::vector<char> piece(line * rowsPerPiece);
    std::uint32_t y = 0;
    while (y < maze.rows()) {
        std::size_t used = 0;
        for (; y < maze.rows() && used < piece.size(); ++y, used += line) {
            maze.readRow(y, piece.data() + used);
            piece[used + line - 1] = '\n';
        }
        if (auto failure = sink.write(std::string_view(piece.data(), used)))
            return failure;
        if (progress)
            progress(y);
    }
    return std::nullopt;
}

}  // namespace formats

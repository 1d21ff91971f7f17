#include "formats/csv_format.h"

#include <vector>

#include "formats/map_text.h"

namespace formats {

std::optional<std::string> writeCsv(const RowSource& maze, ByteSink& sink,
                                    const RowProgress& progress) {
    PieceWriter writer(sink);
    std::vector<char> cells(maze.columns());
    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        std::string& text = writer.text();
        const std::size_t start = text.size();
        text.resize(start + 2 * std::size_t{maze.columns()});
        char* out = text.data() + start;
        for (std::uint32_t x = 0; x < maze.columns(); ++x) {
            const auto code = cellCode(cells[x], inOuterRing(x, y, maze.columns(), maze.rows()));
            out[2 * std::size_t{x}] = static_cast<char>('0' + static_cast<int>(code));
            out[2 * std::size_t{x} + 1] = ',';
        }
        text.back() = '\n';
        if (auto failure = writer.flushWhenFull())
            return failure;
        if (progress && (y % 64 == 63 || y + 1 == maze.rows()))
            progress(y + 1);
    }
    return writer.flush();
}

}  // namespace formats

/*
 * Turns a maze into rows of '#' and '.' and checks that such rows form a proper maze: closed
 * border, no open 2 x 2 block, and passages that make one tree containing (1, 1). The check
 * returns the first fault it finds as text, or an empty string when there is none.
 */
#include "support/maze_checks.h"

#include <cstddef>
#include <vector>

namespace maze::testing {

std::vector<std::string> gridRows(const MazeModel& model) {
    std::vector<std::string> rows;
    for (int y = 0; y < static_cast<int>(model.rows()); ++y) {
        std::string row;
        for (int x = 0; x < static_cast<int>(model.columns()); ++x)
            row += model.isWall(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> gridRows(const LargeMaze& maze) {
    // A cell that rowText left unwritten would stay '?', which structureFault reports as a bad
    // character.
    std::vector<std::string> rows(maze.rows(), std::string(maze.columns(), '?'));
    for (std::uint32_t y = 0; y < maze.rows(); ++y)
        maze.rowText(y, rows[y].data());
    return rows;
}

std::string structureFault(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
    auto at = [&](int x, int y) {
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    auto where = [](int x, int y) {
        return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };

    int passages = 0;
    int links = 0;
    for (int y = 0; y < height; ++y) {
        if (static_cast<int>(rows[static_cast<std::size_t>(y)].size()) != width)
            return "ragged rows";
        for (int x = 0; x < width; ++x) {
            const char c = at(x, y);
            if (c != '#' && c != '.')
                return std::string("bad character") + where(x, y);
            if (c == '#')
                continue;
            ++passages;
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // When a side is 2, the start cell (1, 1) itself lies on the border, so it is exempt.
            if (border && !(x == 1 && y == 1))
                return "passage on the border" + where(x, y);
            // Looking only right and down counts each pair of neighbours once: three passages in a
            // row give 2 links.
            if (x + 1 < width && at(x + 1, y) == '.')
                ++links;
            if (y + 1 < height && at(x, y + 1) == '.')
                ++links;
            if (x + 1 < width && y + 1 < height && at(x + 1, y) == '.' && at(x, y + 1) == '.' &&
                at(x + 1, y + 1) == '.') {
                return "2 x 2 block of passages" + where(x, y);
            }
        }
    }
    if (width > 1 && height > 1 && at(1, 1) != '.')
        return "start cell is not a passage";
    // Only an empty grid or one with a side of 1 can return here. Past this point both sides are
    // at least 2 and (1, 1) is a passage, which the walk below relies on.
    if (passages == 0)
        return "";
    // The count alone does not prove a tree: a ring of 8 passages plus a lone one has 9 passages
    // and 8 links, and only the walk below rejects it.
    if (links != passages - 1)
        return "passages do not form a tree";

    // Connected from the start cell.
    std::vector<char> seen(static_cast<std::size_t>(width * height), 0);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    seen[static_cast<std::size_t>(width + 1)] = 1;
    int reached = 0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++reached;
        const int dx[] = {1, -1, 0, 0};
        const int dy[] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k];
            const int ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || at(nx, ny) != '.')
                continue;
            auto& mark = seen[static_cast<std::size_t>(ny * width + nx)];
            if (!mark) {
                // Marking on push, not on pop, puts each cell on the stack once, so `reached`
                // counts no cell twice.
                mark = 1;
                stack.emplace_back(nx, ny);
            }
        }
    }
    if (reached != passages)
        return "passages are not all connected to the start cell";
    return "";
}

}  // namespace maze::testing

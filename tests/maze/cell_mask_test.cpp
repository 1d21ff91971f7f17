#include <gtest/gtest.h>

#include <queue>
#include <string>
#include <vector>

#include "maze/cell_mask.h"
#include "maze/large_maze.h"
#include "maze/settings.h"

namespace maze {
namespace {

// A picture from rows of text, '#' inside.
MaskPicture pictureOf(const std::vector<std::string>& rows) {
    MaskPicture picture;
    picture.width = static_cast<std::uint32_t>(rows.front().size());
    picture.height = static_cast<std::uint32_t>(rows.size());
    for (const std::string& text : rows) {
        std::vector<CellRun> runs;
        for (std::uint32_t x = 0; x < text.size(); ++x) {
            if (text[x] != '#')
                continue;
            if (!runs.empty() && runs.back().end == x)
                ++runs.back().end;
            else
                runs.push_back({x, x + 1});
        }
        picture.addRow(runs);
    }
    return picture;
}

std::vector<std::string> textOf(const CellMask& mask) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < mask.rows(); ++y) {
        std::string row(mask.columns(), '.');
        for (std::uint32_t x = 0; x < mask.columns(); ++x)
            row[x] = mask.inside(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(CellMaskTest, BuiltInShapesAsDrawn) {
    struct Case {
        Shape shape;
        std::uint32_t columns;
        std::uint32_t rows;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {Shape::Circle,
         7,
         7,
         {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
        // Cell (1, 0): (2.5 / 4)^2 + (1.5 / 2)^2 < 1, inside.
        {Shape::Circle, 8, 4, {".######.", "########", "########", ".######."}},
        {Shape::Diamond, 7, 5, {"...#...", ".#####.", "#######", ".#####.", "...#..."}},
        {Shape::Ring,
         9,
         9,
         {"..#####..", ".#######.", "###...###", "##.....##", "##.....##", "##.....##", "###...###",
          ".#######.", "..#####.."}},
    };
    for (const Case& c : cases) {
        const CellMask mask(shapePicture(c.shape, c.columns, c.rows), c.columns, c.rows);
        EXPECT_EQ(textOf(mask), c.cells) << shapeName(c.shape) << " " << c.columns;
    }
}

TEST(CellMaskTest, ScalesByNearestSample) {
    const MaskPicture picture = pictureOf({"#.", ".#"});
    EXPECT_EQ(textOf(CellMask(picture, 5, 3)),
              (std::vector<std::string>{"###..", "###..", "...##"}));
    EXPECT_EQ(textOf(CellMask(picture, 1, 1)), (std::vector<std::string>{"#"}));
}

TEST(CellMaskTest, PiecesStartAtTheirFirstInteriorCell) {
    // Two blocks joined by a neck one cell wide, which has no interior cell: two pieces.
    // A third block has no interior cell at all.
    const MaskPicture picture = pictureOf({
        "#####......",
        "#####...##.",
        "###########",
        "#####...##.",
        "#####...###",
        "........###",
        "........###",
    });
    const CellMask mask(picture, 11, 7);
    EXPECT_EQ(mask.firstInterior(), (CellPosition{1, 1}));
    EXPECT_TRUE(mask.interior(3, 3));
    EXPECT_FALSE(mask.interior(5, 2));
    EXPECT_EQ(mask.pieceStarts({2, 3}), (std::vector<CellPosition>{{2, 3}, {9, 5}}));
    EXPECT_FALSE(CellMask(pictureOf({"###", "#.#", "###"}), 3, 3).firstInterior());
}

// Checks a grown shaped maze on its text alone: passages only where the mask has interior
// cells, outside cells as blanks, the passages of each piece one tree holding its start,
// and no 2 x 2 block all passage. Returns what is wrong, or an empty text.
std::string shapeFault(const std::vector<std::string>& rows, const CellMask& mask,
                       const std::vector<CellPosition>& starts) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.front().size());
    auto open = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && rows[y][x] == '.';
    };
    std::uint64_t passages = 0;
    std::uint64_t edges = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            if ((c == ' ') == mask.inside(x, y))
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " is '" + c + "'";
            if (c != '.')
                continue;
            ++passages;
            if (!mask.interior(x, y))
                return "passage at the shape's edge";
            edges += open(x + 1, y) + open(x, y + 1);
            if (open(x + 1, y) && open(x, y + 1) && open(x + 1, y + 1))
                return "open 2 x 2 block";
        }
    }
    std::vector<std::vector<bool>> seen(h, std::vector<bool>(w, false));
    std::uint64_t reached = 0;
    for (const CellPosition start : starts) {
        const int sx = static_cast<int>(start.x);
        const int sy = static_cast<int>(start.y);
        if (!open(sx, sy) || seen[sy][sx])
            return "start not a passage of its own piece";
        std::queue<std::pair<int, int>> queue;
        queue.push({sx, sy});
        seen[sy][sx] = true;
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop();
            ++reached;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (open(x + dx, y + dy) && !seen[y + dy][x + dx]) {
                    seen[y + dy][x + dx] = true;
                    queue.push({x + dx, y + dy});
                }
            }
        }
    }
    if (reached != passages)
        return "passages not joined to a start";
    if (edges != passages - starts.size())
        return "the passages close a loop";
    return {};
}

TEST(CellMaskTest, ShapedMazesAreTreesInsideTheirPieces) {
    const std::vector<std::vector<std::string>> masks = {
        // A heart.
        {"..#####.....#####..", ".#######...#######.", "###################", "###################",
         "###################", ".#################.", "..###############..", "....###########....",
         "......#######......", "........###........"},
        // Two pieces joined by a neck one cell wide, touching the border.
        {"########.......", "########.......", "###############", "########...####",
         "########...####", "...........####"},
        // A neck three cells wide: one piece.
        {"#######......", "#######......", "#############", "#############", "#############",
         "#######..####", "#######..####"},
    };
    std::vector<MaskPicture> pictures;
    for (const auto& rows : masks)
        pictures.push_back(pictureOf(rows));
    pictures.push_back(shapePicture(Shape::Ring, 40, 30));
    pictures.push_back(shapePicture(Shape::Circle, 33, 33));
    pictures.push_back(shapePicture(Shape::Diamond, 21, 41));
    for (const MaskPicture& picture : pictures) {
        for (const bool random : {false, true}) {
            for (std::uint32_t seed = 1; seed <= 20; ++seed) {
                const std::uint32_t columns = picture.width * (random ? 2 : 1);
                const std::uint32_t rows = picture.height * (random ? 2 : 1);
                const CellMask mask(picture, columns, rows);
                const auto first = mask.firstInterior();
                ASSERT_TRUE(first);
                const std::vector<CellPosition> starts = mask.pieceStarts(*first);
                LargeMaze maze;
                maze.setShape(&mask, starts);
                GrowSettings settings;
                settings.lastColumn = columns - 1;
                settings.lastRow = rows - 1;
                settings.continuePercent = 50;
                settings.sameDirectionPercent = 30;
                settings.attemptLimit = 10;
                settings.randomCurrentMode = random;
                maze.generate(settings, seed);
                std::vector<std::string> text(rows, std::string(columns, '?'));
                for (std::uint32_t y = 0; y < rows; ++y)
                    maze.rowText(y, text[y].data());
                ASSERT_EQ(shapeFault(text, mask, starts), "")
                    << columns << " x " << rows << " seed " << seed << " random " << random;
            }
        }
    }
}

TEST(CellMaskTest, SplitMaskGrowsEveryPieceWithRoom) {
    const CellMask mask(pictureOf({"#####.#####", "#####.#####", "#####.#####", "#####.#####"}), 11,
                        4);
    EXPECT_EQ(mask.pieceStarts({1, 1}), (std::vector<CellPosition>{{1, 1}, {7, 1}}));
    EXPECT_EQ(mask.pieceStarts({8, 2}), (std::vector<CellPosition>{{8, 2}, {1, 1}}));
}

}  // namespace
}  // namespace maze

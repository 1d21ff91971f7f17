#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "maze/active_cell_list.h"
#include "maze/generate.h"
#include "maze/grow.h"
#include "maze/large_maze.h"
#include "support/maze_checks.h"

namespace maze {
namespace {

using testing::gridRows;
using testing::structureFault;

std::vector<std::string> rowsOf(const LargeMaze& maze) {
    std::vector<std::string> rows(maze.rows(), std::string(maze.columns(), '?'));
    for (std::uint32_t y = 0; y < maze.rows(); ++y)
        maze.rowText(y, rows[y].data());
    return rows;
}

// The slow, obvious storage: a byte per cell and a list whose removal moves every later
// entry down. It runs the same growing code and is the yardstick for the fast list.
struct PlainListMaze : GenerationState<std::uint32_t, std::uint32_t> {
    struct Cell {
        int X;
        int Y;
    };
    std::vector<std::uint8_t> grid;
    std::vector<Cell> list;  // list[0] unused: 1-based

    int columns() const { return static_cast<int>(LastColumn) + 1; }
    bool isWall(int x, int y) const { return grid[static_cast<std::size_t>(y * columns() + x)]; }
    void fillArea() { grid.assign(static_cast<std::size_t>(columns() * (LastRow + 1)), 1); }
    void setPassage(int x, int y) { grid[static_cast<std::size_t>(y * columns() + x)] = 0; }
    WallsAround wallsAround(int x, int y) const {
        WallsAround walls{{0, 0, 0, 0, 0}, 0};
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int cx = x + dx;
                const int cy = y + dy;
                if (cx >= 0 && cy >= 0 && cx < columns() && cy <= static_cast<int>(LastRow) &&
                    isWall(cx, cy)) {
                    walls.rows[dy + 2] |= std::uint64_t{1} << (dx + 2);
                }
            }
        }
        return walls;
    }
    void clearList() {
        list.assign(1, Cell{});
        CellCount = 0;
    }
    void appendCell(int x, int y) {
        list.push_back({x, y});
        ++CellCount;
    }
    Cell currentCell() const { return list[CurrentIndex]; }
    void RemoveCell() {
        list.erase(list.begin() + CurrentIndex);
        --CellCount;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int y = 0; y <= static_cast<int>(LastRow); ++y) {
            std::string row;
            for (int x = 0; x < columns(); ++x)
                row += isWall(x, y) ? '#' : '.';
            out.push_back(row);
        }
        return out;
    }
};

struct Case {
    std::string length;
    std::string width;
    std::string continuePercent;
    std::string sameDirection;
    std::string attempts;
};

// Shapes up to the window's grid, both modes, settings from one extreme to the other:
// the large storage must give the window's maze and final Direction to the cell.
TEST(LargeMaze, GivesTheWindowModelsMazeForEverySizeTheWindowCanShow) {
    const Case cases[] = {
        {"128", "64", "50", "30", "10"}, {"128", "128", "0", "0", "1"},
        {"1", "1", "50", "30", "10"},    {"3", "40", "50", "30", "10"},
        {"40", "3", "20", "99", "0"},    {"97", "55", "99", "10", "255"},
        {"64", "128", "-1", "200", "3"}, {"5", "6", "30", "30", "2"},
        {"2", "100", "50", "30", "10"},
    };
    const TDirection starts[] = {TDirection::None, TDirection::Up, TDirection::Down,
                                 TDirection::Left, TDirection::Right};
    auto window = std::make_unique<MazeModel>();
    for (const auto& c : cases) {
        for (bool randomMode : {false, true}) {
            for (std::uint32_t seed : {0u, 1u, 2024u, 0x9E3779B9u}) {
                for (TDirection start : starts) {
                    const SettingsTexts texts{c.length, c.width, c.continuePercent, c.sameDirection,
                                              c.attempts};
                    *window = MazeModel{};
                    window->RandomCurrentMode = randomMode;
                    window->Direction = start;
                    NullPainter painter;
                    Generate(*window, texts, {}, painter, seed);

                    LargeMaze large;
                    large.RandomCurrentMode = randomMode;
                    large.Direction = start;
                    large.applySettings(texts);
                    large.generate(seed);
                    ASSERT_EQ(rowsOf(large), gridRows(*window))
                        << c.length << " x " << c.width << " seed " << seed << " random "
                        << randomMode << " start " << directionName(start);
                    ASSERT_EQ(large.Direction, window->Direction);
                }
            }
        }
    }
}

TEST(LargeMaze, LargeShapesKeepTheirStructureAndMatchAPlainList) {
    const Case cases[] = {
        {"300", "200", "50", "30", "10"},
        {"1000", "7", "0", "30", "10"},
        {"7", "1000", "90", "0", "0"},
        {"257", "129", "10", "60", "1"},
    };
    for (const auto& c : cases) {
        for (bool randomMode : {false, true}) {
            for (std::uint32_t seed : {3u, 4000000000u}) {
                SCOPED_TRACE(c.length + " x " + c.width + (randomMode ? " random" : " last"));
                const SettingsTexts texts{c.length, c.width, c.continuePercent, c.sameDirection,
                                          c.attempts};
                LargeMaze large;
                large.RandomCurrentMode = randomMode;
                large.applySettings(texts);
                large.generate(seed);
                const auto rows = rowsOf(large);
                EXPECT_EQ(structureFault(rows), "");

                PlainListMaze plain;
                plain.RandomCurrentMode = randomMode;
                ReferenceRandom random(seed);
                convertSettings(plain, texts, LargeMaze::kSizeRule);
                NullPainter painter;
                growMaze(plain, random, painter);
                EXPECT_EQ(rows, plain.rows());
                EXPECT_EQ(large.Direction, plain.Direction);
            }
        }
    }
}

TEST(LargeMaze, RefusesSizesOutsideItsRange) {
    const struct {
        SettingsTexts texts;
        const char* message;
    } failures[] = {
        {{"32769", "10"}, "'32769' is not a valid maze length: it must be 1 to 32768 cells"},
        {{"10", "0"}, "'0' is not a valid maze width: it must be 1 to 32768 cells"},
        {{"-5", "10"}, "'-5' is not a valid maze length: it must be 1 to 32768 cells"},
        {{"10", "$FFFFFFFF"}, "'$FFFFFFFF' is not a valid maze width: it must be 1 to 32768 cells"},
        {{"10", "10", "5%"}, "'5%' is not a valid integer value"},
    };
    for (const auto& failure : failures) {
        LargeMaze maze;
        try {
            maze.applySettings(failure.texts);
            ADD_FAILURE() << "no error for " << failure.message;
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), failure.message);
        }
    }
    LargeMaze widest;
    widest.applySettings({"32768", "3"});
    widest.generate(1);
    EXPECT_EQ(widest.columns(), 32768u);
}

// Random appends and removals across many blocks, checked entry by entry against a
// plain vector.
TEST(ActiveCellList, SelectsAndRemovesLikeAPlainOrderedList) {
    ActiveCellList list;
    list.reset(true, 200000);
    std::vector<std::uint32_t> plain;
    ReferenceRandom random(77);
    std::uint32_t next = 0;
    for (int step = 0; step < 150000; ++step) {
        const auto draw = random.percent();
        // The list grows by a tenth of an entry a step, to 15000 entries over four
        // groups of 4096.
        if (plain.empty() || draw < 55) {
            list.append(next);
            plain.push_back(next++);
        } else {
            // Often the last entry, so runs of gone entries at the end get dropped.
            const auto k = draw < 70 ? static_cast<std::uint32_t>(plain.size())
                                     : random.listIndex(static_cast<std::uint32_t>(plain.size()));
            ASSERT_EQ(list.select(k), plain[k - 1]) << "step " << step;
            list.removeSelected();
            plain.erase(plain.begin() + (k - 1));
        }
        ASSERT_EQ(list.size(), plain.size());
    }
    for (std::uint32_t k = 1; k <= plain.size(); k += 7)
        ASSERT_EQ(list.select(k), plain[k - 1]);
}

}  // namespace
}  // namespace maze

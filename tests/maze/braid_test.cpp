#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze/braid.h"

namespace maze {
namespace {

// A maze as rows of text, '#' wall.
struct Grid {
    std::vector<std::string> text;
    std::uint32_t columns() const { return static_cast<std::uint32_t>(text.front().size()); }
    std::uint32_t rows() const { return static_cast<std::uint32_t>(text.size()); }
    bool isWall(std::int64_t x, std::int64_t y) const { return text[y][x] == '#'; }
    void setPassage(std::int64_t x, std::int64_t y) { text[y][x] = '.'; }
};

TEST(BraidTest, OpensTheOnlyWallThatJoinsADeadEndToAPassage) {
    struct Case {
        std::uint8_t percent;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::uint64_t loops;
    };
    const std::vector<Case> cases = {
        // (1, 1) is a dead end whose wall below leads to the corridor of row 3; once it
        // is open, (1, 3) is a dead end no more.
        {100,
         {"#########", "#.......#", "#######.#", "#.......#", "#########"},
         {"#########", "#.......#", "#.#####.#", "#.......#", "#########"},
         1},
        {0,
         {"#########", "#.......#", "#######.#", "#.......#", "#########"},
         {"#########", "#.......#", "#######.#", "#.......#", "#########"},
         0},
    };
    for (const Case& c : cases) {
        Grid grid;
        grid.text = c.before;
        ReferenceRandom random(5);
        auto inside = [&grid](std::int64_t x, std::int64_t y) {
            return x > 0 && y > 0 && x + 1 < grid.columns() && y + 1 < grid.rows();
        };
        EXPECT_EQ(braidMaze(grid, c.percent, random, inside), c.loops);
        EXPECT_EQ(grid.text, c.after);
    }
}

}  // namespace
}  // namespace maze

// The growing algorithm against a plain transcription of its rules: every attempt made
// one by one, the corridor tests cell by cell as the rules list them, and a list that
// erases its entries. Above all this checks the shortcut that spends a dead cell's
// attempts in one jump of the generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "maze/grow.h"
#include "maze/large_maze.h"
#include "support/maze_checks.h"

namespace maze {
namespace {

// One run by the rules as they read, with nothing made faster.
class PlainGrower {
  public:
    PlainGrower(int columns, int rows, const GrowSettings& settings)
        : columns_(columns),
          rows_(rows),
          settings_(settings),
          grid_(static_cast<std::size_t>(columns * rows), 1) {}

    RunState run(std::uint32_t seed, RunState state) {
        ReferenceRandom random(seed);
        list_ = {{1, 1}};
        set(1, 1, 0);
        while (!list_.empty()) {
            std::size_t index = list_.size();
            if (settings_.randomCurrentMode) {
                state.percentDraw = random.percent();
                if (state.percentDraw > settings_.continuePercent)
                    index = random.listIndex(static_cast<std::uint32_t>(list_.size()));
            }
            state.attemptNo = 0;
            state.carved = false;
            do {
                state.attemptNo = static_cast<std::uint8_t>(state.attemptNo + 1);
                bool draw = true;
                if (state.attemptNo <= 1) {
                    state.percentDraw = random.percent();
                    draw = state.percentDraw > settings_.sameDirectionPercent;
                }
                if (draw) {
                    state.directionNo = random.direction();
                    state.direction = directionFromDraw(state.directionNo);
                }
                const auto [x, y] = list_[index - 1];
                state.carved = tryCarve(x, y, state.direction);
            } while (!state.carved && state.attemptNo != settings_.attemptLimit);
            if (!state.carved)
                list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index - 1));
        }
        return state;
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out(static_cast<std::size_t>(rows_), std::string());
        for (int y = 0; y < rows_; ++y) {
            for (int x = 0; x < columns_; ++x)
                out[static_cast<std::size_t>(y)] += at(x, y) ? '#' : '.';
        }
        return out;
    }

  private:
    bool tryCarve(int x, int y, Direction direction) {
        const int lastColumn = columns_ - 1;
        const int lastRow = rows_ - 1;
        int dx = 0;
        int dy = 0;
        bool bounds = false;
        switch (direction) {
            case Direction::Up:
                dy = -1;
                bounds = 0 < x && x < lastColumn && y > 1;
                break;
            case Direction::Down:
                dy = 1;
                bounds = 0 < x && x < lastColumn && y < lastRow - 1;
                break;
            case Direction::Left:
                dx = -1;
                bounds = 0 < y && y < lastRow && x > 1;
                break;
            case Direction::Right:
                dx = 1;
                bounds = 0 < y && y < lastRow && x < lastColumn - 1;
                break;
            case Direction::None:
                return false;
        }
        if (!bounds)
            return false;
        // Two cells ahead and one ahead, each with its two neighbours across the way.
        for (int ahead : {2, 1}) {
            for (int across : {-1, 0, 1}) {
                const int cx = x + dx * ahead + (dx == 0 ? across : 0);
                const int cy = y + dy * ahead + (dy == 0 ? across : 0);
                if (at(cx, cy) != 1)
                    return false;
            }
        }
        set(x + dx, y + dy, 0);
        list_.push_back({x + dx, y + dy});
        return true;
    }

    std::uint8_t at(int x, int y) const {
        return grid_[static_cast<std::size_t>(y * columns_ + x)];
    }
    void set(int x, int y, std::uint8_t value) {
        grid_[static_cast<std::size_t>(y * columns_ + x)] = value;
    }

    int columns_;
    int rows_;
    GrowSettings settings_;
    std::vector<std::uint8_t> grid_;
    std::vector<std::pair<int, int>> list_;
};

// Every attempt limit, both modes, several seeds and starting directions: the growing
// code, dead-cell shortcut included, makes the plain run's maze and leaves its state.
TEST(GrowMaze, MatchesThePlainAttemptLoopForEveryAttemptLimitInBothModes) {
    const struct {
        int columns;
        int rows;
        std::uint8_t continuePercent;
        std::uint8_t sameDirectionPercent;
    } shapes[] = {{21, 13, 50, 30}, {9, 30, 0, 99}, {40, 6, 97, 0}};
    for (int limit = 0; limit < 256; ++limit) {
        for (const auto& shape : shapes) {
            for (bool randomMode : {false, true}) {
                for (std::uint32_t seed : {7u, 0xC0FFEEu}) {
                    GrowSettings settings;
                    settings.lastColumn = static_cast<std::uint32_t>(shape.columns - 1);
                    settings.lastRow = static_cast<std::uint32_t>(shape.rows - 1);
                    settings.continuePercent = shape.continuePercent;
                    settings.sameDirectionPercent = shape.sameDirectionPercent;
                    settings.attemptLimit = static_cast<std::uint8_t>(limit);
                    settings.randomCurrentMode = randomMode;
                    const RunState start{
                        .direction = seed == 7u ? Direction::None : Direction::Right,
                        .directionNo = seed == 7u ? std::uint8_t{0} : std::uint8_t{3}};

                    PlainGrower plain(shape.columns, shape.rows, settings);
                    const RunState plainEnd = plain.run(seed, start);
                    LargeMaze maze;
                    const RunState end = maze.generate(settings, seed, start);
                    ASSERT_EQ(testing::gridRows(maze), plain.rows())
                        << shape.columns << " x " << shape.rows << " limit " << limit
                        << (randomMode ? " random" : " last") << " seed " << seed;
                    ASSERT_EQ(end, plainEnd) << "limit " << limit;
                }
            }
        }
    }
}

// The shortcut on its own, from every kind of state a dead cell can meet: the state and
// the generator afterwards are those of the attempts made one by one.
TEST(DeadCellShortcut, LeavesWhatEveryAttemptMadeOneByOneLeaves) {
    for (int limit = 0; limit < 256; ++limit) {
        const DeadCellShortcut shortcut(static_cast<std::uint8_t>(limit));
        for (const int sameDirection : {0, 30, 99, 255}) {
            for (std::uint32_t seed : {0u, 1u, 99u, 0xFFFFFFFFu}) {
                for (const Direction direction :
                     {Direction::None, Direction::Up, Direction::Left}) {
                    const RunState start{.direction = direction,
                                         .directionNo = 2,
                                         .attemptNo = 17,
                                         .percentDraw = 5,
                                         .carved = true};
                    RunState plain = start;
                    ReferenceRandom plainDraws(seed);
                    plain.carved = false;
                    plain.attemptNo = 0;
                    do {
                        ++plain.attemptNo;
                        drawAttemptDirection(plain, plainDraws,
                                             static_cast<std::uint8_t>(sameDirection));
                    } while (plain.attemptNo != limit);

                    RunState jumped = start;
                    ReferenceRandom jumpedDraws(seed);
                    shortcut.spendAttempts(jumped, jumpedDraws,
                                           static_cast<std::uint8_t>(sameDirection));
                    ASSERT_EQ(jumped, plain) << "limit " << limit << " seed " << seed;
                    ASSERT_EQ(jumpedDraws.state(), plainDraws.state()) << "limit " << limit;
                }
            }
        }
    }
}

}  // namespace
}  // namespace maze

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "maze/generate.h"
#include "support/maze_checks.h"
#include "support/reference_maze.h"
#include "support/window_layout.h"

namespace maze {
namespace {

using mazegen::testing::kClientArea;
using testing::gridRows;
using testing::structureFault;

// The window's model is large; tests keep theirs on the heap.
std::unique_ptr<MazeModel> freshModel() {
    return std::make_unique<MazeModel>();
}

SettingsTexts texts(std::string length, std::string width, std::string continuePercent = "50",
                    std::string sameDirection = "30", std::string attempts = "10") {
    return {std::move(length), std::move(width), std::move(continuePercent),
            std::move(sameDirection), std::move(attempts)};
}

// Keeps what a run paints, as a grid of its own, so the picture can be compared with
// the model's grid.
class RecordingPainter : public CellPainter {
  public:
    void paintCell(int x, int y, CellColour colour) override {
        ++paintCalls;
        painted[static_cast<std::size_t>(x * 128 + y)] = colour == CellColour::Wall ? '#' : '.';
    }
    void clearPicture(const PixelRect& rect) override {
        ++clearCalls;
        lastClear = rect;
    }
    char at(int x, int y) const { return painted[static_cast<std::size_t>(x * 128 + y)]; }

    std::string painted = std::string(128 * 128, ' ');
    int paintCalls = 0;
    int clearCalls = 0;
    PixelRect lastClear{};
};

std::vector<std::uint8_t> gridBytesOf(const MazeModel& model) {
    return {model.gridBytes().begin(), model.gridBytes().end()};
}

TEST(Generator, ReproducesEveryReferenceMaze) {
    const auto references = testing::loadReferenceMazes();
    ASSERT_EQ(references.size(), 5u);
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.name);
        auto model = freshModel();
        model->settings.randomCurrentMode = reference.randomMode;
        model->run.direction = reference.startDirection;
        NullPainter painter;
        generate(*model, reference.texts, kClientArea, painter, reference.seed);
        EXPECT_EQ(gridRows(*model), reference.rows);
        EXPECT_EQ(directionName(model->run.direction), directionName(reference.endDirection));
        EXPECT_EQ(model->cellCount(), 0);
    }
}

TEST(Generator, PaintsExactlyWhatTheGridHolds) {
    auto model = freshModel();
    RecordingPainter painter;
    generate(*model, texts("37", "23"), kClientArea, painter, 99);
    EXPECT_EQ(painter.clearCalls, 1);
    EXPECT_EQ(painter.lastClear.right, 1047);
    EXPECT_EQ(painter.lastClear.bottom, 644);
    int passages = 0;
    for (int x = 0; x < 37; ++x) {
        for (int y = 0; y < 23; ++y) {
            ASSERT_EQ(painter.at(x, y), model->isWall(x, y) ? '#' : '.') << x << ", " << y;
            passages += model->isWall(x, y) ? 0 : 1;
        }
    }
    // Every area cell once as wall, then every passage once more.
    EXPECT_EQ(painter.paintCalls, 37 * 23 + passages);
    EXPECT_EQ(painter.at(37, 0), ' ');
}

struct Shape {
    const char* length;
    const char* width;
};

// Many shapes, both modes and settings from one extreme to the other: every maze keeps
// its border, its passages form one tree, and no 2 x 2 block is open.
TEST(Generator, EveryMazeIsOneTreeOfCorridorsInsideItsBorder) {
    const Shape shapes[] = {{"128", "64"}, {"128", "128"}, {"5", "5"}, {"4", "17"},
                            {"60", "4"},   {"2", "9"},     {"9", "2"}, {"1", "1"},
                            {"33", "97"},  {"$7F", "x40"}};
    const SettingsTexts settings[] = {
        texts("", "", "50", "30", "10"), texts("", "", "0", "0", "1"),
        texts("", "", "99", "99", "0"),  texts("", "", "-1", "200", "255"),
        texts("", "", "10", "70", "3"),
    };
    for (const auto& shape : shapes) {
        for (const auto& setting : settings) {
            for (bool randomMode : {false, true}) {
                for (std::uint32_t seed : {0u, 1u, 77u, 4242u, 0xDEADBEEFu}) {
                    SettingsTexts t = setting;
                    t.length = shape.length;
                    t.width = shape.width;
                    auto model = freshModel();
                    model->settings.randomCurrentMode = randomMode;
                    NullPainter painter;
                    generate(*model, t, kClientArea, painter, seed);
                    const auto fault = structureFault(gridRows(*model));
                    ASSERT_EQ(fault, "")
                        << shape.length << " x " << shape.width << ", seed " << seed << ", random "
                        << randomMode << ", limit " << t.attemptLimit;
                }
            }
        }
    }
}

TEST(Generator, SidesOfOneOrTwoCellsCarveNothingButStillPaintTheStartCell) {
    for (const Shape shape : {Shape{"1", "1"}, Shape{"1", "30"}, Shape{"30", "1"}, Shape{"2", "2"},
                              Shape{"2", "30"}, Shape{"30", "2"}}) {
        SCOPED_TRACE(std::string(shape.length) + " x " + shape.width);
        auto model = freshModel();
        RecordingPainter painter;
        generate(*model, texts(shape.length, shape.width), kClientArea, painter, 5);
        EXPECT_EQ(painter.at(1, 1), '.');
        EXPECT_EQ(model->cellByte(1, 1), 0);
        for (int x = 0; x < static_cast<int>(model->columns()); ++x) {
            for (int y = 0; y < static_cast<int>(model->rows()); ++y) {
                if (x == 1 && y == 1)
                    continue;
                EXPECT_TRUE(model->isWall(x, y)) << x << ", " << y;
            }
        }
    }
}

TEST(Generator, ThreeCellsAcrossGiveOneStraightCorridorFromTheStart) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        auto down = freshModel();
        NullPainter painter;
        generate(*down, texts("3", "12"), kClientArea, painter, seed);
        auto right = freshModel();
        generate(*right, texts("12", "3"), kClientArea, painter, seed);
        for (auto* model : {down.get(), right.get()}) {
            const auto rows = gridRows(*model);
            const bool vertical = model == down.get();
            // Passages: (1, 1) and a gapless run after it along the one open line.
            int length = 0;
            while (length + 1 < 11 &&
                   !model->isWall(vertical ? 1 : 1 + length + 1, vertical ? 1 + length + 1 : 1)) {
                ++length;
            }
            int passages = 0;
            for (const auto& row : rows)
                passages += static_cast<int>(std::count(row.begin(), row.end(), '.'));
            EXPECT_EQ(passages, length + 1) << "seed " << seed;
            EXPECT_LE(length, 9);  // ends at the last row (or column) but one at the furthest
        }
    }
    auto square = freshModel();
    NullPainter painter;
    generate(*square, texts("3", "3"), kClientArea, painter, 3);
    EXPECT_EQ(gridRows(*square), (std::vector<std::string>{"###", "#.#", "###"}));
}

TEST(Generator, LengthOf257IsOneColumnLikeOne) {
    auto wrapped = freshModel();
    auto plain = freshModel();
    RecordingPainter wrappedPainter;
    RecordingPainter plainPainter;
    generate(*wrapped, texts("257", "9"), kClientArea, wrappedPainter, 12);
    generate(*plain, texts("1", "9"), kClientArea, plainPainter, 12);
    EXPECT_EQ(wrapped->settings.lastColumn, 0);
    EXPECT_EQ(gridBytesOf(*wrapped), gridBytesOf(*plain));
    EXPECT_EQ(wrappedPainter.painted, plainPainter.painted);
    EXPECT_EQ(wrapped->run.direction, plain->run.direction);
}

TEST(Generator, ASmallerRunLeavesTheRestOfTheGridAndMatchesAFreshModel) {
    auto model = freshModel();
    NullPainter painter;
    generate(*model, texts("128", "64"), kClientArea, painter, 31);
    const auto before = gridBytesOf(*model);
    const Direction carried = model->run.direction;

    generate(*model, texts("10", "10"), kClientArea, painter, 32);
    for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 128; ++y) {
            if (x < 10 && y < 10)
                continue;
            ASSERT_EQ(model->cellByte(x, y), before[static_cast<std::size_t>(x * 128 + y)]);
        }
    }

    auto fresh = freshModel();
    fresh->run.direction = carried;
    generate(*fresh, texts("10", "10"), kClientArea, painter, 32);
    EXPECT_EQ(gridRows(*model), gridRows(*fresh));
    EXPECT_EQ(model->run.direction, fresh->run.direction);
}

TEST(Generator, DirectionCarriesOverAndChangesTheNextMaze) {
    // Seed 1's first percentage draw is 3, so the second run's first attempt keeps the
    // carried direction: from (1, 1) "down" or "right" carves at once, where no
    // direction carves nothing.
    NullPainter painter;
    auto model = freshModel();
    std::uint32_t firstSeed = 0;
    do {
        generate(*model, texts("40", "40"), kClientArea, painter, ++firstSeed);
    } while (model->run.direction != Direction::Down && model->run.direction != Direction::Right &&
             firstSeed < 100);
    ASSERT_TRUE(model->run.direction == Direction::Down ||
                model->run.direction == Direction::Right);
    const Direction carried = model->run.direction;
    generate(*model, texts("40", "40"), kClientArea, painter, 1);

    auto replay = freshModel();
    replay->run.direction = carried;
    generate(*replay, texts("40", "40"), kClientArea, painter, 1);
    EXPECT_EQ(gridRows(*model), gridRows(*replay));
    EXPECT_EQ(model->run.direction, replay->run.direction);

    auto fromNone = freshModel();
    generate(*fromNone, texts("40", "40"), kClientArea, painter, 1);
    EXPECT_NE(gridRows(*model), gridRows(*fromNone));
    EXPECT_EQ(
        model->cellByte(carried == Direction::Down ? 1 : 2, carried == Direction::Down ? 2 : 1), 0);
}

struct Failure {
    SettingsTexts texts;
    const char* message;
    int convertedSizes;  // how many of the two sizes took their new value
};

TEST(Generator, AFailingTextStopsTheRunAfterTheClearWithItsMessage) {
    const Failure failures[] = {
        {texts("abc", "64"), "'abc' is not a valid integer value", 0},
        {texts("20", "6 4"), "'6 4' is not a valid integer value", 1},
        {texts("20", "30", "x"), "'x' is not a valid integer value", 2},
        {texts("20", "30", "50", "1.5"), "'1.5' is not a valid integer value", 2},
        {texts("20", "30", "50", "30", ""), "'' is not a valid integer value", 2},
        {texts("200", "64"),
         "'200' is not a valid maze length: it gives 200 cells, and 1 to 128 fit", 0},
        {texts("0", "64"), "'0' is not a valid maze length: it gives 256 cells, and 1 to 128 fit",
         0},
        {texts("129", "64"),
         "'129' is not a valid maze length: it gives 129 cells, and 1 to 128 fit", 0},
        {texts("20", "-1"), "'-1' is not a valid maze width: it gives 255 cells, and 1 to 128 fit",
         1},
        {texts("20", "256"),
         "'256' is not a valid maze width: it gives 256 cells, and 1 to 128 fit", 1},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        auto model = freshModel();
        NullPainter warmUp;
        generate(*model, texts("50", "50"), kClientArea, warmUp, 1);
        const auto before = gridBytesOf(*model);

        RecordingPainter painter;
        try {
            generate(*model, failure.texts, kClientArea, painter, 2);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_STREQ(error.what(), failure.message);
        }
        EXPECT_EQ(painter.clearCalls, 1);
        EXPECT_EQ(painter.paintCalls, 0);
        EXPECT_EQ(gridBytesOf(*model), before);
        EXPECT_EQ(model->settings.lastColumn, failure.convertedSizes >= 1 ? 19 : 49);
        EXPECT_EQ(model->settings.lastRow, failure.convertedSizes >= 2 ? 29 : 49);
    }
}

TEST(Generator, TheContinuePercentIsConvertedEvenInLastMode) {
    auto model = freshModel();
    ASSERT_FALSE(model->settings.randomCurrentMode);
    NullPainter painter;
    EXPECT_THROW(generate(*model, texts("20", "20", "fifty"), kClientArea, painter, 1),
                 ConvertError);
}

}  // namespace
}  // namespace maze

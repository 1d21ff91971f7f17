#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "maze/generate.h"
#include "support/maze_checks.h"
#include "support/reference_maze.h"

namespace maze {
namespace {

using testing::gridRows;
using testing::structureFault;

constexpr PixelRect kWholeWindow{0, 0, 1047, 644};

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
    void PaintCell(int x, int y, CellColour colour) override {
        ++paintCalls;
        painted[static_cast<std::size_t>(x * 128 + y)] = colour == CellColour::Wall ? '#' : '.';
    }
    void ClearPicture(const PixelRect& rect) override {
        ++clearCalls;
        lastClear = rect;
    }
    char at(int x, int y) const { return painted[static_cast<std::size_t>(x * 128 + y)]; }

    std::string painted = std::string(128 * 128, ' ');
    int paintCalls = 0;
    int clearCalls = 0;
    PixelRect lastClear{};
};

std::vector<std::uint8_t> gridBytes(const MazeModel& model) {
    return {model.CellGrid.begin(), model.CellGrid.end()};
}

TEST(Generator, ReproducesEveryReferenceMaze) {
    const auto references = testing::loadReferenceMazes();
    ASSERT_EQ(references.size(), 5u);
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.name);
        auto model = freshModel();
        model->RandomCurrentMode = reference.randomMode;
        model->Direction = reference.startDirection;
        NullPainter painter;
        Generate(*model, reference.texts, kWholeWindow, painter, reference.seed);
        EXPECT_EQ(gridRows(*model), reference.rows);
        EXPECT_EQ(directionName(model->Direction), directionName(reference.endDirection));
        EXPECT_EQ(model->CellCount, 0);
    }
}

TEST(Generator, PaintsExactlyWhatTheGridHolds) {
    auto model = freshModel();
    RecordingPainter painter;
    Generate(*model, texts("37", "23"), kWholeWindow, painter, 99);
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
                    model->RandomCurrentMode = randomMode;
                    NullPainter painter;
                    Generate(*model, t, kWholeWindow, painter, seed);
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
        Generate(*model, texts(shape.length, shape.width), kWholeWindow, painter, 5);
        EXPECT_EQ(painter.at(1, 1), '.');
        EXPECT_EQ(model->cellByte(1, 1), 0);
        for (int x = 0; x <= model->LastColumn; ++x) {
            for (int y = 0; y <= model->LastRow; ++y) {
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
        Generate(*down, texts("3", "12"), kWholeWindow, painter, seed);
        auto right = freshModel();
        Generate(*right, texts("12", "3"), kWholeWindow, painter, seed);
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
            EXPECT_LE(length, 9);  // ends at LastRow - 1 (or LastColumn - 1) at the furthest
        }
    }
    auto square = freshModel();
    NullPainter painter;
    Generate(*square, texts("3", "3"), kWholeWindow, painter, 3);
    EXPECT_EQ(gridRows(*square), (std::vector<std::string>{"###", "#.#", "###"}));
}

TEST(Generator, LengthOf257IsOneColumnLikeOne) {
    auto wrapped = freshModel();
    auto plain = freshModel();
    RecordingPainter wrappedPainter;
    RecordingPainter plainPainter;
    Generate(*wrapped, texts("257", "9"), kWholeWindow, wrappedPainter, 12);
    Generate(*plain, texts("1", "9"), kWholeWindow, plainPainter, 12);
    EXPECT_EQ(wrapped->LastColumn, 0);
    EXPECT_EQ(gridBytes(*wrapped), gridBytes(*plain));
    EXPECT_EQ(wrappedPainter.painted, plainPainter.painted);
    EXPECT_EQ(wrapped->Direction, plain->Direction);
}

TEST(Generator, ASmallerRunLeavesTheRestOfTheGridAndMatchesAFreshModel) {
    auto model = freshModel();
    NullPainter painter;
    Generate(*model, texts("128", "64"), kWholeWindow, painter, 31);
    const auto before = gridBytes(*model);
    const TDirection carried = model->Direction;

    Generate(*model, texts("10", "10"), kWholeWindow, painter, 32);
    for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 128; ++y) {
            if (x < 10 && y < 10)
                continue;
            ASSERT_EQ(model->cellByte(x, y), before[static_cast<std::size_t>(x * 128 + y)]);
        }
    }

    auto fresh = freshModel();
    fresh->Direction = carried;
    Generate(*fresh, texts("10", "10"), kWholeWindow, painter, 32);
    EXPECT_EQ(gridRows(*model), gridRows(*fresh));
    EXPECT_EQ(model->Direction, fresh->Direction);
}

TEST(Generator, DirectionCarriesOverAndChangesTheNextMaze) {
    // Seed 1's first percentage draw is 3, so the second run's first attempt keeps the
    // carried Direction: from (1, 1) "down" or "right" carves at once, where an empty
    // Direction carves nothing.
    NullPainter painter;
    auto model = freshModel();
    std::uint32_t firstSeed = 0;
    do {
        Generate(*model, texts("40", "40"), kWholeWindow, painter, ++firstSeed);
    } while (model->Direction != TDirection::Down && model->Direction != TDirection::Right &&
             firstSeed < 100);
    ASSERT_TRUE(model->Direction == TDirection::Down || model->Direction == TDirection::Right);
    const TDirection carried = model->Direction;
    Generate(*model, texts("40", "40"), kWholeWindow, painter, 1);

    auto replay = freshModel();
    replay->Direction = carried;
    Generate(*replay, texts("40", "40"), kWholeWindow, painter, 1);
    EXPECT_EQ(gridRows(*model), gridRows(*replay));
    EXPECT_EQ(model->Direction, replay->Direction);

    auto fromNone = freshModel();
    Generate(*fromNone, texts("40", "40"), kWholeWindow, painter, 1);
    EXPECT_NE(gridRows(*model), gridRows(*fromNone));
    EXPECT_EQ(
        model->cellByte(carried == TDirection::Down ? 1 : 2, carried == TDirection::Down ? 2 : 1),
        0);
}

struct Failure {
    SettingsTexts texts;
    const char* message;
    int convertedSizes;  // how many of LastColumn, LastRow took their new value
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
        Generate(*model, texts("50", "50"), kWholeWindow, warmUp, 1);
        const auto before = gridBytes(*model);

        RecordingPainter painter;
        try {
            Generate(*model, failure.texts, kWholeWindow, painter, 2);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), failure.message);
        }
        EXPECT_EQ(painter.clearCalls, 1);
        EXPECT_EQ(painter.paintCalls, 0);
        EXPECT_EQ(gridBytes(*model), before);
        EXPECT_EQ(model->LastColumn, failure.convertedSizes >= 1 ? 19 : 49);
        EXPECT_EQ(model->LastRow, failure.convertedSizes >= 2 ? 29 : 49);
    }
}

TEST(Generator, TheContinuePercentIsConvertedEvenInLastMode) {
    auto model = freshModel();
    ASSERT_FALSE(model->RandomCurrentMode);
    NullPainter painter;
    EXPECT_THROW(Generate(*model, texts("20", "20", "fifty"), kWholeWindow, painter, 1),
                 EConvertError);
}

}  // namespace
}  // namespace maze

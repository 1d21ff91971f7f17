/*
 * Tests the 600 x 600 image that a maze is drawn on, by comparing its pixels with a function that
 * gives the colour expected at (x, y). Cells are squares of 4 x 4 pixels, so 150 x 150 of them
 * fit. The first tests paint and clear directly; the later ones let maze::generate draw, then read
 * the grid back from the model and expect the picture to match it.
 */
#include "picture/maze_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "maze/generate.h"
#include "support/maze_checks.h"
#include "support/window_layout.h"

namespace picture {
namespace {

using maze::CellColour;
using maze::PixelRect;

// qRgb sets alpha to 255, and pixel() returns the same alpha for an RGB32 image, so whole values
// can be compared.
constexpr QRgb kWall = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The first pixel where `picture` differs from `expected(x, y)`, or "" when none does.
template <class Expected>
std::string firstDifference(const MazePicture& picture, Expected expected) {
    const QImage& image = picture.image();
    if (image.size() != QSize(600, 600))
        return "size is not 600 x 600";
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 600; ++x) {
            const QRgb want = expected(x, y);
            const QRgb got = image.pixel(x, y);
            if (got != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QString::number(got, 16).toStdString() + ", expected " +
                       QString::number(want, 16).toStdString();
            }
        }
    }
    return "";
}

// The picture of `rows` ('#' wall, '.' passage) at the top-left, white elsewhere.
auto showing(const std::vector<std::string>& rows) {
    // The lambda keeps a reference to `rows`, so the vector must outlive it. Pixel (9, 4) looks up
    // row 1, column 2; pixels past the grid come out white.
    return [&rows](int x, int y) {
        const auto row = static_cast<std::size_t>(y / 4);
        const auto column = static_cast<std::size_t>(x / 4);
        if (row < rows.size() && column < rows[row].size() && rows[row][column] == '#')
            return kWall;
        return kWhite;
    };
}

// Length sets the number of columns and width the number of rows; the other texts keep their
// defaults.
maze::SettingsTexts sized(std::string length, std::string width) {
    maze::SettingsTexts texts;
    texts.length = std::move(length);
    texts.width = std::move(width);
    return texts;
}

TEST(MazePicture, DoesNotExistUntilTheFirstDrawingWhichMakesItWhite) {
    MazePicture untouched;
    EXPECT_FALSE(untouched.exists());
    untouched.reserve();
    EXPECT_FALSE(untouched.exists());

    auto firstCellBlue = [](int x, int y) { return x < 4 && y < 4 ? kWall : kWhite; };
    MazePicture painted;
    painted.paintCell(0, 0, CellColour::Wall);
    ASSERT_TRUE(painted.exists());
    EXPECT_EQ(painted.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(firstDifference(painted, firstCellBlue), "");
    painted.reserve();  // too late to change anything
    EXPECT_EQ(firstDifference(painted, firstCellBlue), "");

    MazePicture reserved;
    reserved.reserve();
    reserved.paintCell(0, 0, CellColour::Wall);
    ASSERT_TRUE(reserved.exists());
    EXPECT_EQ(firstDifference(reserved, firstCellBlue), "");

    MazePicture cleared;
    // Even an empty rectangle, with no pixels to fill, brings the picture into being.
    cleared.clearPicture({0, 0, 0, 0});
    ASSERT_TRUE(cleared.exists());
    EXPECT_EQ(firstDifference(cleared, [](int, int) { return kWhite; }), "");
}

TEST(MazePicture, PaintsTheFourByFourSquareOfACellAndNothingElse) {
    struct Case {
        int x, y;
    };
    // (0, 0) and (149, 149) are the extreme corners, and (3, 5) would expose swapped coordinates:
    // it covers x 12 to 15 and y 20 to 23.
    for (const Case cell : {Case{0, 0}, Case{3, 5}, Case{127, 127}, Case{149, 149}}) {
        SCOPED_TRACE(std::to_string(cell.x) + ", " + std::to_string(cell.y));
        MazePicture picture;
        picture.paintCell(cell.x, cell.y, CellColour::Wall);
        auto wallSquare = [&](int x, int y) {
            return x / 4 == cell.x && y / 4 == cell.y ? kWall : kWhite;
        };
        EXPECT_EQ(firstDifference(picture, wallSquare), "");

        // A passage has the background's colour, so it is painted over a wall, where a call that
        // did nothing would be noticed.
        picture.paintCell(cell.x, cell.y, CellColour::Passage);
        EXPECT_EQ(firstDifference(picture, [](int, int) { return kWhite; }), "");
    }
}

TEST(MazePicture, ClearFillsOnlyTheRectangleClippedToThePictureThenShowsIt) {
    struct Case {
        PixelRect rect;
        int left, top, right, bottom;  // the part that turns white
    };
    // Right and bottom are exclusive: {-10, -5, 8, 6} whitens x 0 to 7 and y 0 to 5. An expected
    // part of 0, 0, 0, 0 contains no pixel.
    const Case cases[] = {
        {{-10, -5, 8, 6}, 0, 0, 8, 6},      {{590, 595, 1047, 644}, 590, 595, 600, 600},
        {{17, 3, 18, 700}, 17, 3, 18, 600}, {{100, 100, 100, 300}, 0, 0, 0, 0},  // empty
        {{600, 0, 1047, 644}, 0, 0, 0, 0},  // beside the picture
        {{50, 60, 40, 70}, 0, 0, 0, 0},     // right before left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.left) + ", " + std::to_string(c.rect.top) + ", " +
                     std::to_string(c.rect.right) + ", " + std::to_string(c.rect.bottom));
        MazePicture picture;
        for (int x = 0; x < 150; ++x) {
            for (int y = 0; y < 150; ++y)
                picture.paintCell(x, y, CellColour::Wall);
        }
        // The comparison runs inside the callback, so it sees the picture at the moment of
        // showing. The callback is set after the painting, so that only the clear is counted. The
        // count is needed because whenShown would also stay empty if the callback never ran.
        int shows = 0;
        std::string whenShown;
        picture.setShowNow([&] {
            ++shows;
            whenShown = firstDifference(picture, [&](int x, int y) {
                const bool cleared = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                return cleared ? kWhite : kWall;
            });
        });
        picture.clearPicture(c.rect);
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(whenShown, "");
    }
}

TEST(MazePicture, ASmallMazeAfterALargeOneShowsOnlyItselfOnWhite) {
    auto model = std::make_unique<maze::MazeModel>();
    MazePicture picture;
    maze::generate(*model, sized("128", "64"), mazegen::testing::kClientArea, picture, 7);
    const auto large = maze::testing::gridRows(*model);
    ASSERT_EQ(large.size(), 64u);
    EXPECT_EQ(firstDifference(picture, showing(large)), "");

    // The first maze covers 512 x 256 pixels and this one 40 x 40, so blue left over from the
    // first would fail the comparison below.
    maze::generate(*model, sized("10", "10"), mazegen::testing::kClientArea, picture, 8);
    const auto small = maze::testing::gridRows(*model);
    ASSERT_EQ(small.size(), 10u);
    ASSERT_EQ(maze::testing::structureFault(small), "");
    EXPECT_EQ(firstDifference(picture, showing(small)), "");
}

TEST(MazePicture, ASideOfOneStillPaintsTheStartCellWhite) {
    for (const auto& [length, width] : {std::pair{"1", "64"}, std::pair{"128", "1"}}) {
        SCOPED_TRACE(std::string(length) + " x " + width);
        auto model = std::make_unique<maze::MazeModel>();
        MazePicture picture;
        // Blue where the start cell goes and a clear that misses it: only painting the
        // start cell can make pixels 4..7 white.
        picture.paintCell(1, 1, CellColour::Wall);
        maze::generate(*model, sized(length, width), {0, 0, 0, 0}, picture, 3);
        const auto rows = maze::testing::gridRows(*model);
        // `width` is a const char*; the std::string makes this compare text and not pointers.
        ASSERT_EQ(rows.size(), width == std::string("1") ? 1u : 64u);
        EXPECT_EQ(firstDifference(picture, showing(rows)), "");
    }
}

}  // namespace
}  // namespace picture

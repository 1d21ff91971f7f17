// A PNG from mazegen-cli at its default 4 pixels a cell is, pixel for pixel, the picture
// the window shows of the same maze.
#include <gtest/gtest.h>

#include <QImage>

#include "maze/generate.h"
#include "picture/maze_picture.h"
#include "support/reference_maze.h"
#include "support/window_layout.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

struct MazeRun {
    maze::SettingsTexts texts;
    bool randomMode;
    std::uint32_t seed;
    maze::Direction start;
};

std::string firstDifference(const QImage& file, const QImage& window) {
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < file.width(); ++x) {
            if (file.pixel(x, y) != window.pixel(x, y)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QString::number(file.pixel(x, y), 16).toStdString() + " in the file, " +
                       QString::number(window.pixel(x, y), 16).toStdString() + " in the window";
            }
        }
    }
    return "";
}

TEST(ToolPng, IsTheWindowsPictureOfTheSameMaze) {
    std::vector<MazeRun> runs;
    for (const auto& reference : maze::testing::loadReferenceMazes()) {
        runs.push_back(
            {reference.texts, reference.randomMode, reference.seed, reference.startDirection});
    }
    runs.push_back({{"128", "128", "20", "60", "0"}, true, 4000000000u, maze::Direction::Left});
    runs.push_back({{"1", "40"}, false, 3, maze::Direction::None});
    runs.push_back({{"$7F", "2"}, true, 17, maze::Direction::Up});

    for (const MazeRun& run : runs) {
        SCOPED_TRACE(run.texts.length + " x " + run.texts.width + " seed " +
                     std::to_string(run.seed));
        maze::MazeModel model;
        model.settings.randomCurrentMode = run.randomMode;
        model.run.direction = run.start;
        picture::MazePicture window;
        maze::generate(model, run.texts, mazegen::testing::kClientArea, window, run.seed);

        const ToolRun tool = runTool(
            {"--length", QString::fromStdString(run.texts.length), "--width",
             QString::fromStdString(run.texts.width), "--continue",
             QString::fromStdString(run.texts.continuePercent), "--same-direction",
             QString::fromStdString(run.texts.sameDirectionPercent), "--attempts",
             QString::fromStdString(run.texts.attemptLimit), "--mode",
             run.randomMode ? "random" : "last", "--seed", QString::number(run.seed), "--direction",
             QString::fromUtf8(maze::directionName(run.start)), "--format", "png"});
        ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
        const QImage file = QImage::fromData(tool.out, "PNG");
        ASSERT_EQ(file.width(), static_cast<int>(model.columns()) * 4);
        ASSERT_EQ(file.height(), static_cast<int>(model.rows()) * 4);
        EXPECT_EQ(firstDifference(file, window.image()), "");
    }
}

}  // namespace
}  // namespace cli::testing

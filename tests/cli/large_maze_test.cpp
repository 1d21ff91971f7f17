// mazegen-cli beyond the window's 128 x 128 grid: the engine's large maze, written
// whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "maze/large_maze.h"
#include "support/maze_checks.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

std::vector<std::string> engineRows(const maze::SettingsTexts& texts, bool randomMode,
                                    std::uint32_t seed) {
    maze::GrowSettings settings;
    settings.randomCurrentMode = randomMode;
    maze::convertSettings(settings, texts, maze::LargeMaze::kSizeRule);
    maze::LargeMaze maze;
    maze.generate(settings, seed);
    return maze::testing::gridRows(maze);
}

TEST(LargeMazeThroughTool, IsTheEnginesMazeAsTextAndAsPicture) {
    const std::vector<std::string> rows = engineRows({"300", "257"}, true, 11);
    ASSERT_EQ(maze::testing::structureFault(rows), "");
    const QStringList settings = {"--length", "300",    "--width", "257",
                                  "--mode",   "random", "--seed",  "11"};

    const ToolRun text = runTool(settings);
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.err.toStdString(), "");
    EXPECT_EQ(text.out.toStdString(), joinedRows(rows).toStdString());

    const ToolRun png = runTool(QStringList(settings) << "--format"
                                                      << "png"
                                                      << "--cell-size"
                                                      << "1");
    EXPECT_EQ(png.exitCode, 0);
    const QImage image = QImage::fromData(png.out, "PNG");
    EXPECT_EQ(image.size(), QSize(300, 257));
    EXPECT_EQ(pictureFault(image, rows, 1), "");
}

}  // namespace
}  // namespace cli::testing

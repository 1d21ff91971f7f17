// mazegen-cli beyond the window's 128 x 128 grid: the engine's large maze, written
// whole, and the pictures it refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sstream>

#include "cli/progress.h"
#include "maze/large_maze.h"
#include "support/maze_checks.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

std::vector<std::string> engineRows(const maze::SettingsTexts& texts, bool randomMode,
                                    std::uint32_t seed) {
    maze::LargeMaze maze;
    maze.RandomCurrentMode = randomMode;
    maze.applySettings(texts);
    maze.generate(seed);
    std::vector<std::string> rows(maze.rows(), std::string(maze.columns(), '?'));
    for (std::uint32_t y = 0; y < maze.rows(); ++y)
        maze.rowText(y, rows[y].data());
    return rows;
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

TEST(LargeMazeThroughTool, RefusesAPictureTooBigForTheMemoryAndWritesNothing) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("poster.png");
    const ToolRun run = runTool({"--length", "32768", "--width", "32768", "--format", "png",
                                 "--cell-size", "64", "--seed", "1", "--output", path});
    EXPECT_EQ(run.exitCode, 2);
    const QRegularExpression message(
        "\\Amazegen-cli: the picture would be 2097152 x 2097152 pixels and take 549755813888 "
        "bytes, more than the \\d+ bytes of memory available; choose a smaller --cell-size\\n\\z");
    EXPECT_TRUE(message.match(QString::fromUtf8(run.err)).hasMatch()) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_TRUE(
        QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The progress line is driven by a clock of the test's own, in seconds.
TEST(ProgressLine, StaysQuietForASecondThenRewritesOneLineAFewTimesASecond) {
    double now = 0.0;
    std::ostringstream err;
    ProgressLine progress(err, true, [&now] { return now; });
    progress.carved(1 << 20);
    now = 0.9;
    progress.carved(2 << 20);
    EXPECT_EQ(err.str(), "") << "a run under a second shows nothing";

    now = 1.5;
    progress.carved(3 << 20);
    now = 1.6;
    progress.carved(4 << 20);  // too soon after the last line
    now = 2.0;
    progress.wrote(50, 200);
    progress.done();
    EXPECT_EQ(err.str(),
              "\rmazegen-cli: 3145728 cells carved, 1.5 s\x1b[K"
              "\rmazegen-cli: writing, 25% of the rows, 2.0 s\x1b[K\n");
}

TEST(ProgressLine, WritesNothingWhenStandardErrorIsNoTerminal) {
    double now = 5.0;
    std::ostringstream err;
    ProgressLine progress(err, false, [&now] { return now; });
    progress.carved(1 << 20);
    progress.wrote(1, 2);
    progress.done();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace cli::testing

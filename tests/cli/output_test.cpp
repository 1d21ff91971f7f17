// What mazegen-cli writes when it succeeds: the reference mazes as text and as PNG,
// the defaults, seeds, files, help and version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "mazegen_version.h"
#include "readers.h"
#include "support/maze_checks.h"
#include "support/reference_maze.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

using maze::testing::ReferenceMaze;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The run's settings as arguments, each value either after a space or after '='.
QStringList referenceArguments(const ReferenceMaze& reference, bool withEquals) {
    // The list names eight settings outright, so a reference run does not lean on the tool's
    // defaults. With `withEquals` false a pair becomes two arguments, `--length` and `128`; with
    // it true it becomes the single argument `--length=128`.
    const std::vector<std::pair<QString, QString>> options = {
        {"--length", q(reference.texts.length)},
        {"--width", q(reference.texts.width)},
        {"--continue", q(reference.texts.continuePercent)},
        {"--same-direction", q(reference.texts.sameDirectionPercent)},
        {"--attempts", q(reference.texts.attemptLimit)},
        {"--mode", reference.randomMode ? "random" : "last"},
        {"--seed", QString::number(reference.seed)},
        {"--direction", q(std::string(maze::directionName(reference.startDirection)))},
    };
    QStringList arguments;
    for (const auto& [name, value] : options) {
        if (withEquals)
            arguments << name + '=' + value;
        else
            arguments << name << value;
    }
    return arguments;
}

// Returns 0 when `stat` fails, so a missing file fails the comparison with an expected mode such
// as 0640. The mask drops the file type bits and keeps the permission, set-id and sticky bits.
unsigned permissions(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777u;
}

// The mazes are loaded on the first call and kept until the program ends, which is why the
// functions below may hand out references into this vector.
const std::vector<ReferenceMaze>& referenceMazes() {
    static const std::vector<ReferenceMaze> mazes = maze::testing::loadReferenceMazes();
    return mazes;
}

// An unknown name throws instead of returning a placeholder, so a misspelt or removed reference
// cannot pass for a maze. If two references shared a name, the first one loaded would be found.
const ReferenceMaze& referenceMaze(const std::string& name) {
    for (const ReferenceMaze& maze : referenceMazes()) {
        if (maze.name == name)
            return maze;
    }
    throw std::runtime_error("no reference maze " + name);
}

// Gives the names in load order as test parameters; a test gets its maze back by passing its name
// to `referenceMaze`.
std::vector<std::string> referenceNames() {
    std::vector<std::string> names;
    for (const ReferenceMaze& maze : referenceMazes())
        names.push_back(maze.name);
    return names;
}

// Parameter: the reference's name.
class ReferenceMazeThroughTool : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceMazeThroughTool, TextIsTheExpectedGrid) {
    const ReferenceMaze& reference = referenceMaze(GetParam());
    // Neither `--format` nor `--output` is given, so this also relies on text to standard output
    // being the default. The explicit seed is why standard error must stay empty: a seed is
    // printed there when the clock chose it.
    const ToolRun run = runTool(referenceArguments(reference, false));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(run.out.toStdString(), joinedRows(reference.rows).toStdString());
}

TEST_P(ReferenceMazeThroughTool, PngFileShowsTheGridAndTellsHowToMakeIt) {
    const ReferenceMaze& reference = referenceMaze(GetParam());
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("maze.png");
    // The `=` spelling is used here and the spaced one in the text test, so between them both
    // forms are tried for the reference settings.
    const ToolRun run = runTool(referenceArguments(reference, true) << "--format=png"
                                                                    << "--cell-size=3"
                                                                    << "--output=" + path);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(run.out.toStdString(), "");
    // Comparing the whole list of names also catches a temporary file left beside the picture.
    EXPECT_EQ(folderContents(folder.path()).keys(), QStringList{"maze.png"});

    // Naming the format makes Qt read the file as PNG; content of another kind gives a null image
    // and fails the checks below.
    const QImage image(path, "PNG");
    EXPECT_EQ(pictureFault(image, reference.rows, 3), "");
    // The picture carries its settings as PNG text entries, keyed by the option names without
    // their dashes. They are compared as the reference's own texts, so a number written in another
    // way would fail.
    EXPECT_EQ(image.text("length").toStdString(), reference.texts.length);
    EXPECT_EQ(image.text("width").toStdString(), reference.texts.width);
    EXPECT_EQ(image.text("continue").toStdString(), reference.texts.continuePercent);
    EXPECT_EQ(image.text("same-direction").toStdString(), reference.texts.sameDirectionPercent);
    EXPECT_EQ(image.text("attempts").toStdString(), reference.texts.attemptLimit);
    EXPECT_EQ(image.text("mode"), reference.randomMode ? "random" : "last");
    EXPECT_EQ(image.text("seed"), QString::number(reference.seed));
    EXPECT_EQ(image.text("direction").toStdString(), maze::directionName(reference.startDirection));
    // This entry has no matching argument in `referenceArguments`: it is a result of the run,
    // checked against the reference.
    EXPECT_EQ(image.text("end-direction").toStdString(),
              maze::directionName(reference.endDirection));
}

// Test names may hold letters, digits and '_' only.
std::string referenceName(const ::testing::TestParamInfo<std::string>& param) {
    // For example, `01-defaults-last` becomes `01_defaults_last`. Googletest needs distinct names
    // within a suite, so two references must differ in more than their punctuation.
    std::string name = param.param;
    for (char& c : name) {
        // The cast is needed because `std::isalnum` is undefined for negative values, which a
        // plain `char` can hold for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// The names are read while googletest registers its tests, so the reference mazes are loaded
// before the first test body runs.
INSTANTIATE_TEST_SUITE_P(All, ReferenceMazeThroughTool, ::testing::ValuesIn(referenceNames()),
                         referenceName);

// The defaults reference is the window's defaults with seed 1, so a run given nothing
// but the seed must make it.
TEST(ToolDefaults, AreTheWindowsSettingsAndFourPixelCells) {
    const ReferenceMaze& reference = referenceMaze("01-defaults-last");
    // These two checks make sure the reference is still the one this test relies on; with another
    // seed or size, the comparisons below would fail for a misleading reason.
    ASSERT_EQ(reference.texts.length, "128");
    ASSERT_EQ(reference.seed, 1u);

    const ToolRun text = runTool({"--seed", "1"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out.toStdString(), joinedRows(reference.rows).toStdString());

    // Without `--output` the PNG bytes go to standard output, so the image is decoded from
    // `png.out`.
    const ToolRun png = runTool({"--seed", "1", "--format", "png"});
    EXPECT_EQ(png.exitCode, 0);
    EXPECT_EQ(png.err.toStdString(), "");
    const QImage image = QImage::fromData(png.out, "PNG");
    // At 4 pixels a cell, the 128 by 64 maze must give a picture of 512 by 256 pixels.
    EXPECT_EQ(pictureFault(image, reference.rows, 4), "");
    EXPECT_EQ(image.depth(), 1) << "a two-colour picture is stored with one bit per pixel";
    const std::vector<std::pair<QString, QString>> chunks = {
        {"length", "128"},  {"width", "64"},  {"continue", "50"},    {"same-direction", "30"},
        {"attempts", "10"}, {"mode", "last"}, {"direction", "none"}, {"seed", "1"},
    };
    for (const auto& [key, value] : chunks)
        EXPECT_EQ(image.text(key), value) << key.toStdString();
}

TEST(ToolSeed, FromTheClockIsPrintedAndMakesTheSameMazeAgain) {
    const QStringList settings = {"--length", "40", "--width", "30", "--mode", "random"};
    const ToolRun unseeded = runTool(settings);
    EXPECT_EQ(unseeded.exitCode, 0);
    // `\A` and `\z` tie the pattern to the whole of standard error, so an extra line before or
    // after the seed fails. `$` would be looser, as it also matches before a final newline.
    const auto match =
        QRegularExpression("\\Aseed: (\\d+)\n\\z").match(QString::fromUtf8(unseeded.err));
    ASSERT_TRUE(match.hasMatch()) << unseeded.err.toStdString();
    std::vector<std::string> rows;
    // Splitting `a\nb\n` gives `a`, `b` and an empty piece. That last piece proves the final
    // newline and is then dropped, so that it does not count as a row.
    for (const QByteArray& row : unseeded.out.split('\n'))
        rows.push_back(row.toStdString());
    ASSERT_EQ(rows.back(), "") << "the last row must end in a newline";
    rows.pop_back();
    EXPECT_EQ(rows.size(), 30u);
    // The clock's seed differs from run to run, so there is no reference to compare with; the
    // maze's structure is checked instead.
    EXPECT_EQ(maze::testing::structureFault(rows), "");

    // The captured digits go back in as they were printed, which proves that the line on standard
    // error is enough to repeat the maze.
    const ToolRun again = runTool(QStringList(settings) << "--seed" << match.captured(1));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.err.toStdString(), "") << "an explicit seed is not printed";
    EXPECT_EQ(again.out.toStdString(), unseeded.out.toStdString());
}

TEST(ToolOutputFile, ReplacesTheFileWithWhatStandardOutputWouldShow) {
    const QStringList settings = {"--length", "17", "--width", "9", "--seed", "99"};
    const ToolRun toStandardOutput = runTool(settings);
    ASSERT_EQ(toStandardOutput.exitCode, 0);
    EXPECT_EQ(runTool(QStringList(settings) << "--output"
                                            << "-")
                  .out,
              toStandardOutput.out)
        << "'-' names standard output";

    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("maze.txt");
    writeOldFile(path, "an older maze\n");
    // Owner read and write plus read for others is 0604, a mode a new file would not get under the
    // common umask 022, which leaves 0644. The check below can therefore tell kept permissions
    // from fresh ones.
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    ToolRun run = runTool(QStringList(settings) << "--output" << path);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(run.err.toStdString(), "");
    // The whole folder is compared, names and bytes, so a leftover temporary file fails as surely
    // as wrong content.
    EXPECT_EQ(folderContents(folder.path()),
              (QMap<QString, QByteArray>{{"maze.txt", toStandardOutput.out}}));
    EXPECT_EQ(permissions(path), 0604u) << "a replaced file keeps its permissions";

    // A new file gets the permissions the umask leaves, as with any other program.
    const QString fresh = folder.filePath("new.txt");
    // The callback sets the umask for this run: 0666 without the bits of 027 is 0640.
    run = runTool(QStringList(settings) << "--output" << fresh, {[] { ::umask(027); }, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(permissions(fresh), 0640u);
}

TEST(ToolHelp, IsPrintedAsTheGuideShowsIt) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err.toStdString(), "");
    ASSERT_TRUE(help.out.startsWith("Usage: mazegen-cli [OPTION]...\n")) << help.out.toStdString();
    EXPECT_EQ(runTool({"-h"}).out, help.out);
    // The limit counts bytes, not characters, so a non-ASCII letter in the help uses up more than
    // one of the 80.
    for (const QByteArray& line : help.out.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    // The path starts from the source directory fixed at build time, so the test does not depend
    // on the folder it is run from.
    QFile readme(QStringLiteral(MAZEGEN_SOURCE_DIR "/docs/guide.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The closing fence follows the help text directly, so the help must end in a newline and
    // match the guide byte for byte, spaces included.
    EXPECT_TRUE(readme.readAll().contains("```text\n" + help.out + "```\n"))
        << "docs/guide.md must show the current --help output in a text block";
}

TEST(ToolVersion, IsTheProjectVersion) {
    for (const char* option : {"--version", "-V"}) {
        const ToolRun version = runTool({option});
        EXPECT_EQ(version.exitCode, 0);
        // The expected line is joined from adjacent string literals, so `MAZEGEN_VERSION` has to
        // be a literal itself.
        EXPECT_EQ(version.out.toStdString(), "mazegen-cli " MAZEGEN_VERSION "\n");
        EXPECT_EQ(version.err.toStdString(), "");
    }
}

// The window's re-run line names a direction by its initial where it is short of room.
TEST(ToolDirection, TakesAnInitialForTheWord) {
    for (const char* word : {"none", "up", "down", "left", "right"}) {
        const QStringList settings = {"-s", "3", "--length", "30", "--width", "20"};
        const ToolRun full = runTool(QStringList(settings) << "--direction" << word);
        // The five words start with different letters, so one letter is enough to tell them apart.
        // The exit code is checked as well, since two failed runs could also have equal output.
        const ToolRun initial =
            runTool(QStringList(settings) << "--direction" << QString(QChar::fromLatin1(word[0])));
        EXPECT_EQ(initial.exitCode, 0) << word;
        EXPECT_EQ(initial.out, full.out) << word;
    }
}

// Without --format the output's name decides; an explicit --format wins.
TEST(ToolFormat, FollowsTheOutputsNameUnlessGiven) {
    // A row holds the output name, the extra format arguments and whether PNG is expected.
    // `maze.PNG.txt` shows that the last suffix decides, and the final two rows set the option
    // against the name.
    const struct {
        const char* name;
        QStringList format;
        bool png;
    } cases[] = {
        {"maze.png", {}, true},
        {"maze.txt", {}, false},
        {"maze", {}, false},
        {"maze.PNG.txt", {}, false},
        {"maze.png", {"-f", "text"}, false},
        {"maze.txt", {"--format=png"}, true},
    };
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList settings = {"-s", "5", "--length", "21", "--width", "13"};
    const ToolRun text = runTool(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        // `maze.png` and `maze.txt` both occur twice in the table, so without this a later case
        // could read the file an earlier one left. The result is ignored because the file is often
        // not there yet.
        QFile::remove(path);
        const ToolRun run = runTool(QStringList(settings) << "-o" << path << c.format);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // PNG's eight-byte signature contains no zero byte, so it can be given as a plain C
        // string.
        if (c.png)
            EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        else
            EXPECT_EQ(bytes, text.out);
    }
}

// The default 1,000,000 pixels a side of PNG encoders is no limit here: every picture
// the options allow is written.
TEST(ToolPng, WritesSidesOfMoreThanAMillionPixels) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 15625 cells of 64 pixels make exactly 1,000,000, so 15626 is the first count beyond it,
    // giving 1,000,064 pixels. The long side is tried once as the picture's width and once as its
    // height.
    for (const auto& [length, width] : {std::pair{"15626", "3"}, std::pair{"3", "15626"}}) {
        const QString path = folder.filePath("long.png");
        const ToolRun run = runTool(
            {"--seed", "8", "--length", length, "--width", width, "--cell-size", "64", "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The same seed and size give the same maze as text, which serves as the expected cells
        // for the picture.
        const ToolRun text = runTool({"--seed", "8", "--length", length, "--width", width});
        std::vector<std::string> rows;
        for (const QByteArray& row : text.out.split('\n')) {
            if (!row.isEmpty())
                rows.push_back(row.toStdString());
        }
        // Makes sure the text really has the long side asked for, so the picture is not compared
        // with a smaller maze.
        ASSERT_EQ(std::max(rows.size(), rows.front().size()), 15626u);
        EXPECT_EQ(pngFileFault(path, rows, 64), "");
    }
}

// A picture's image data is deflated in pieces on several threads and joined into one
// stream; at each cell size, with and without the solution, and over one piece or many,
// the file must pass pngcheck and show the maze's cells to libpng and to Qt. At one
// pixel a cell, netpbm's encoder given the same pixels must decode to the same picture.
TEST(ToolPng, IsAValidPictureOfTheMazeAtEveryCellSize) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Odd sizes leave rows that do not fill whole bytes: at one bit a pixel, 1001 pixels take 125
    // bytes and one bit more.
    const QStringList maze = {"--seed", "7", "--length", "1001", "--width", "601"};
    for (const int cellSize : {1, 2, 4}) {
        for (const bool solution : {false, true}) {
            SCOPED_TRACE("cell size " + std::to_string(cellSize) + (solution ? ", solution" : ""));
            QStringList arguments = maze;
            if (solution)
                arguments << "--solution";
            // The text run gets the same `--solution` choice as the picture, so `rows` holds the
            // path's `+` cells when the picture should show them.
            const ToolRun text = runTool(QStringList(arguments) << "--format=text");
            ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
            std::vector<std::string> rows;
            for (const QByteArray& row : text.out.split('\n')) {
                if (!row.isEmpty())
                    rows.push_back(row.toStdString());
            }
            const QString path = folder.filePath("maze.png");
            const ToolRun run =
                runTool(QStringList(arguments)
                        << "--cell-size" << QString::number(cellSize) << "-o" << path);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

            // With `-q` pngcheck prints only about errors, so empty output is expected along with
            // exit code 0.
            const ReaderRun check = runReader("pngcheck", {"-q", path});
            EXPECT_EQ(check.exitCode, 0);
            EXPECT_EQ(check.out.toStdString(), "");
            EXPECT_EQ(pngFileFault(path, rows, cellSize), "");
            const QImage image(path, "PNG");
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(1001 * cellSize, 601 * cellSize));
            // The comparison below writes one pixel for a character of the text, which matches the
            // tool's picture only at cell size 1.
            if (cellSize != 1)
                continue;

            // The same pixels as a netpbm picture, one character a cell, encoded by
            // pnmtopng.
            QByteArray pixels = "P6\n1001 601\n255\n";
            for (const std::string& row : rows) {
                // The length 3 is given because the colours contain zero bytes: taken as a C
                // string, `\x00\x00\xff` would be empty and the pixels after it would shift. Walls
                // are blue, the solution red and the rest white.
                for (const char cell : row)
                    pixels += cell == '#'   ? QByteArray("\x00\x00\xff", 3)
                              : cell == '+' ? QByteArray("\xff\x00\x00", 3)
                                            : QByteArray("\xff\xff\xff", 3);
            }
            const QString netpbm = folder.filePath("maze.ppm");
            writeOldFile(netpbm, pixels);
            const ReaderRun theirs = runReader("pnmtopng", {netpbm});
            ASSERT_EQ(theirs.exitCode, 0) << theirs.err.toStdString();
            // Both pictures are turned into RGB32 first, so that the colours are compared and not
            // the palette or bit depth either encoder chose.
            EXPECT_EQ(
                pictureDifference(
                    image.convertToFormat(QImage::Format_RGB32),
                    QImage::fromData(theirs.out, "PNG").convertToFormat(QImage::Format_RGB32)),
                "");
        }
    }
}

}  // namespace
}  // namespace cli::testing

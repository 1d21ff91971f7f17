// PDF from mazegen-cli as poppler reads it: pages that show the text maze's cells,
// worksheets with answer pages, captions, document information, page sizes; what is
// refused; and the PDF module that only a PDF run loads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <list>

#include "fixtures.h"
#include "formats/pdf_writer.h"
#include "mazegen_version.h"
#include "readers.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

const QString kDash = QString::fromUtf8("\u2014");

struct PageCase {
    std::string name;
    QStringList arguments;
    // Dots per inch at which a cell spans several pixels.
    int dpi;
    // pdfinfo's "Page size".
    QString pageSize;
    CellColours colours;
};

void PrintTo(const PageCase& pageCase, std::ostream* os) {
    *os << pageCase.name;
}

class PdfPageShowsTheMaze : public ::testing::TestWithParam<PageCase> {};

TEST_P(PdfPageShowsTheMaze, CellForCell) {
    const PageCase& c = GetParam();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("maze.pdf");
    const ToolRun run = runTool(QStringList(c.arguments) << "-o" << path);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    const QMap<QString, QString> info = pdfInfo(path);
    EXPECT_EQ(info["Pages"], "1");
    EXPECT_EQ(info["Page size"], c.pageSize);
    EXPECT_EQ(pdfMazeFault(path, 1, c.dpi, textRows(c.arguments), c.colours), "");
}

const QStringList kHexAndSigns = {
    "--length",         "$20",    "--width",    " 0x10",       "--continue=-1",
    "--same-direction", "x1E",    "--attempts", "+3",          "--mode",
    "random",           "--seed", "4294967295", "--direction", "right"};

INSTANTIATE_TEST_SUITE_P(
    Mazes, PdfPageShowsTheMaze,
    ::testing::Values(
        // A page not asked for is turned for a maze wider than tall.
        PageCase{"DefaultsOnA4", {"--seed", "1"}, 150, "841.89 x 595.276 pts (A4)", {}},
        PageCase{"HexAndSigns", kHexAndSigns, 40, "841.89 x 595.276 pts (A4)", {}},
        PageCase{
            "TallOnA4", {"--seed", "7", "--size", "30x50"}, 60, "595.276 x 841.89 pts (A4)", {}},
        PageCase{
            "SquareOnA4", {"--seed", "7", "--size", "40x40"}, 60, "595.276 x 841.89 pts (A4)", {}},
        PageCase{"WideOnAPortraitPageAskedFor",
                 {"--seed", "8", "--size", "60x20", "--page", "a4"},
                 60,
                 "595.276 x 841.89 pts (A4)",
                 {}},
        PageCase{"Letter",
                 {"--seed", "2", "--length", "60", "--width", "45", "--page", "Letter"},
                 60,
                 "612 x 792 pts (letter)",
                 {}},
        PageCase{"A4Landscape",
                 {"--seed", "5", "--length", "90", "--width", "40", "--page", "A4-Landscape"},
                 60,
                 "841.89 x 595.276 pts (A4)",
                 {}},
        PageCase{"LetterLandscape",
                 {"--seed", "6", "--length", "50", "--width", "30", "--page", "letter-landscape"},
                 60,
                 "792 x 612 pts (letter)",
                 {}},
        PageCase{"TallOnA5",
                 {"--seed", "3", "--length", "15", "--width", "70", "--page", "148x210mm", "--mode",
                  "random"},
                 100,
                 "419.528 x 595.276 pts",
                 {}},
        PageCase{"Colours",
                 {"--seed", "4", "--length", "40", "--width", "25", "--wall-colour", "maroon",
                  "--passage-colour", "#ffc", "--solution-colour", "lime", "--page", "100.5x80mm"},
                 60,
                 "284.882 x 226.772 pts",
                 {{0x80, 0, 0}, {0xff, 0xff, 0xcc}, {0, 0xff, 0}, false}}),
    [](const ::testing::TestParamInfo<PageCase>& param) { return param.param.name; });

// Seeds wrap around: the maze after seed 4294967295 is seed 0's.
TEST(PdfWorksheet, IsTheMazesThenTheirAnswersEachCaptioned) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("sheet.pdf");
    const QStringList settings = {"--length", "30", "--width", "20", "--mode", "random"};
    const ToolRun run = runTool(QStringList(settings) << "--seed"
                                                      << "4294967294"
                                                      << "--count"
                                                      << "3"
                                                      << "--solution"
                                                      << "-o" << path);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(pdfInfo(path)["Pages"], "6");

    const QStringList seeds = {"4294967294", "4294967295", "0"};
    for (int maze = 0; maze < 3; ++maze) {
        SCOPED_TRACE("maze " + std::to_string(maze + 1));
        const QString command =
            "mazegen-cli --length 30 --width 20 --continue 50 --same-direction 30 --attempts 10 "
            "--mode random --seed " +
            seeds[maze] + " --direction none --openings corners";
        const std::vector<std::string> rows =
            textRows(QStringList(settings) << "--seed" << seeds[maze] << "--solution");
        CellColours question;
        question.showsPath = false;
        EXPECT_EQ(pdfMazeFault(path, maze + 1, 40, rows, question), "");
        EXPECT_EQ(pdfMazeFault(path, maze + 4, 40, rows, CellColours{}), "");
        const ToolRun measured =
            runTool(QStringList(settings) << "--seed" << seeds[maze] << "--openings"
                                          << "corners"
                                          << "--stats"
                                          << "-"
                                          << "-o" << folder.filePath("maze.txt"));
        const QString score = QString::number(
            QJsonDocument::fromJson(measured.out).object().value("difficulty").toInteger(-1));
        EXPECT_EQ(pdfText(path, maze + 1),
                  QStringList{"Maze " + QString::number(maze + 1) + " of 3, difficulty " + score +
                              " " + kDash + " " + command});
        EXPECT_EQ(pdfText(path, maze + 4),
                  QStringList{"Answer to maze " + QString::number(maze + 1) + " " + kDash + " " +
                              command});
    }

    // One maze with doors says its difficulty before its command; its answer does not.
    const QString one = folder.filePath("one.pdf");
    ASSERT_EQ(runTool(QStringList(settings) << "--seed"
                                            << "5"
                                            << "--solution"
                                            << "-o" << one)
                  .exitCode,
              0);
    const ToolRun measured = runTool(QStringList(settings) << "--seed"
                                                           << "5"
                                                           << "--openings"
                                                           << "corners"
                                                           << "--stats"
                                                           << "-"
                                                           << "-o" << folder.filePath("one.txt"));
    const QString oneCommand =
        "mazegen-cli --length 30 --width 20 --continue 50 --same-direction 30 --attempts 10 "
        "--mode random --seed 5 --direction none --openings corners";
    EXPECT_EQ(
        pdfText(one, 1),
        QStringList{
            "Difficulty " +
            QString::number(
                QJsonDocument::fromJson(measured.out).object().value("difficulty").toInteger(-1)) +
            " " + kDash + " " + oneCommand});
    EXPECT_EQ(pdfText(one, 2), QStringList{"Answer " + kDash + " " + oneCommand});

    const ToolRun withoutAnswers = runTool(QStringList(settings) << "--seed"
                                                                 << "7"
                                                                 << "--count"
                                                                 << "3"
                                                                 << "-o" << path);
    ASSERT_EQ(withoutAnswers.exitCode, 0) << withoutAnswers.err.toStdString();
    EXPECT_EQ(pdfInfo(path)["Pages"], "3");
}

TEST(PdfInformation, NamesTheMazeTheCommandAndTheProgram) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString single = folder.filePath("maze.pdf");
    ASSERT_EQ(runTool(QStringList(kHexAndSigns) << "-o" << single).exitCode, 0);
    QMap<QString, QString> info = pdfInfo(single);
    const QString command =
        "mazegen-cli --length '$20' --width ' 0x10' --continue=-1 --same-direction x1E "
        "--attempts +3 --mode random --seed 4294967295 --direction right";
    EXPECT_EQ(info["Title"], "Maze of 32 x 16 cells, seed 4294967295");
    EXPECT_EQ(info["Subject"], command);
    EXPECT_EQ(info["Creator"], "mazegen-cli " MAZEGEN_VERSION);
    EXPECT_EQ(info["Keywords"],
              "mazegen-settings Software=mazegen-cli%20" MAZEGEN_VERSION
              " length=$20 width=%200x10 continue=-1 same-direction=x1E attempts=+3 mode=random "
              "seed=4294967295 direction=right end-direction=left openings=none solution=no "
              "wall-colour=#0000ff passage-colour=#ffffff solution-colour=#ff0000 "
              "page=a4-landscape count=1");
    EXPECT_EQ(pdfText(single, 1), QStringList{command});

    const QString sheet = folder.filePath("sheet.pdf");
    ASSERT_EQ(runTool({"--seed", "10", "--count", "4", "--solution", "--length", "12", "--width",
                       "8", "-o", sheet})
                  .exitCode,
              0);
    info = pdfInfo(sheet);
    EXPECT_EQ(info["Title"], "4 mazes of 12 x 8 cells, seeds 10 to 13, with answers");
    EXPECT_EQ(info["Subject"],
              "mazegen-cli --length 12 --width 8 --continue 50 --same-direction 30 --attempts 10 "
              "--mode last --seed 10 --direction none --openings corners --solution --count 4");
    EXPECT_TRUE(info["Keywords"].contains(" solution=yes ")) << info["Keywords"].toStdString();
    EXPECT_TRUE(info["Keywords"].contains(" page=a4-landscape count=4 difficulty="))
        << info["Keywords"].toStdString();
    const QStringList ends =
        info["Keywords"].section("end-direction=", 1).section(' ', 0, 0).split("%20");
    EXPECT_EQ(ends.size(), 4) << "one final direction a maze";
    const QStringList scores =
        info["Keywords"].section("difficulty=", 1).section(' ', 0, 0).split("%20");
    EXPECT_EQ(scores.size(), 4) << "one difficulty a maze";
}

// A worksheet passes over a seed whose maze has no room for doors (seed 14 at 3 x 6 cells),
// says so, names the seeds it took, and is made again the same from its file.
TEST(PdfWorksheet, SkipsASeedWithoutRoomForDoors) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sheet = folder.filePath("sheet.pdf");
    const ToolRun run = runTool(
        {"--size", "3x6", "--seed", "12", "--count", "3", "--openings", "corners", "-o", sheet});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(),
              "mazegen-cli: seed 14 grows a maze without room for doors, so the next seed was "
              "taken\n");
    EXPECT_EQ(pdfInfo(sheet)["Title"], "3 mazes of 3 x 6 cells, seeds 12 to 15");
    for (const auto& [page, seed] : {std::pair{1, "12"}, {2, "13"}, {3, "15"}})
        EXPECT_TRUE(pdfLines(sheet, page).join(' ').contains(QString("--seed ") + seed + " "))
            << page;

    const QString again = folder.filePath("again.pdf");
    ASSERT_EQ(runTool({"--like", sheet, "-o", again}).exitCode, 0);
    QFile first(sheet);
    QFile second(again);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), second.readAll());
    // One maze alone keeps its seed, and says why it cannot be made.
    EXPECT_EQ(runTool({"--size", "3x6", "--seed", "14", "--openings", "corners", "-o",
                       folder.filePath("one.pdf")})
                  .exitCode,
              2);
}

// Mazes given as rows, for the writer itself: path cells ('+') beside walls and lone
// cells, which the tool's mazes do not have yet.
class FixtureMazes final : public formats::Document {
  public:
    FixtureMazes(std::vector<std::vector<std::string>> mazes, formats::DrawStyle style)
        : mazes_(std::move(mazes)), style_(std::move(style)) {}
    std::uint32_t count() const override { return static_cast<std::uint32_t>(mazes_.size()); }
    const formats::DrawStyle& style() const override { return style_; }
    const formats::RowSource& make(std::uint32_t index) override {
        made_.emplace_back(mazes_[index]);
        return made_.back();
    }
    formats::Metadata metadata() const override { return {}; }
    formats::DocumentWords words() const override { return {"title", "subject", "creator"}; }
    std::string mazeCommand(std::uint32_t index) const override {
        return "maze " + std::to_string(index + 1);
    }
    std::string caption(std::uint32_t index, bool answer) const override {
        return (answer ? "answer " : "maze ") + std::to_string(index + 1);
    }

  private:
    std::vector<std::vector<std::string>> mazes_;
    formats::DrawStyle style_;
    std::list<FixtureRows> made_;
};

TEST(PdfWriter, DrawsThePathOnlyOnTheAnswerPages) {
    const std::vector<std::vector<std::string>> mazes = {
        {"#######", "#+++#.#", "#.#+..#", "#.#+#.#", "#..+++#", "#####+#"},
        {"#####", "#.#.#", "#...#", "#.#.#", "#####"},
    };
    const formats::PdfModule::Loaded loaded = formats::PdfModule::load();
    ASSERT_TRUE(loaded.module) << loaded.failure;
    formats::DrawStyle style;
    style.solution = true;
    style.page = {120, 100};
    style.colours.path = {0, 160, 0};
    FixtureMazes document(mazes, style);
    StringSink sink;
    ASSERT_EQ(loaded.module->write(document, sink), std::nullopt);

    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("fixture.pdf");
    writeOldFile(path, QByteArray::fromStdString(sink.text));
    const QMap<QString, QString> info = pdfInfo(path);
    EXPECT_EQ(info["Pages"], "4");
    EXPECT_EQ(info["Title"], "title");
    // The fixture keeps no settings.
    EXPECT_EQ(info["Keywords"], "mazegen-settings");
    CellColours question;
    question.showsPath = false;
    CellColours answer;
    answer.path = style.colours.path;
    const QStringList captions = {"maze 1", "maze 2", "answer 1", "answer 2"};
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(pdfMazeFault(path, page, 30, mazes[static_cast<std::size_t>((page - 1) % 2)],
                               page <= 2 ? question : answer),
                  "");
        EXPECT_EQ(pdfText(path, page), QStringList{captions[page - 1]});
    }
}

// A caption too wide for a narrow page takes several lines, broken between the words
// of the command and never inside a quoted value.
TEST(PdfCaption, BreaksBetweenWordsOnANarrowPage) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("narrow.pdf");
    const QStringList settings = {"--seed",           "5",       "--length",
                                  "          20",     "--width", "          12",
                                  "--same-direction", "+7"};
    const ToolRun run = runTool(QStringList(settings) << "--page"
                                                      << "50x90mm"
                                                      << "-o" << path);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = pdfLines(path, 1);
    EXPECT_GT(lines.size(), 1);
    for (const QString& line : lines)
        EXPECT_EQ(line.count('\'') % 2, 0) << line.toStdString();
    // pdftotext takes the blanks for gaps between words.
    EXPECT_EQ(lines.join(' '),
              "mazegen-cli --length ' 20' --width ' 12' --continue 50 --same-direction +7 "
              "--attempts 10 --mode last --seed 5 --direction none");
    EXPECT_EQ(pdfMazeFault(path, 1, 150, textRows(settings), {}), "");
}

struct RefusedCase {
    std::string name;
    QStringList arguments;
    std::string expectedErr;
};

void PrintTo(const RefusedCase& refused, std::ostream* os) {
    *os << refused.name;
}

class PdfRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PdfRefused, BeforeTheRunAndWritesNothing) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ToolRun run =
        runTool(QStringList(GetParam().arguments) << "-o" << folder.filePath("maze.pdf"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(), GetParam().expectedErr);
    EXPECT_TRUE(folderContents(folder.path()).isEmpty());
}

const std::string kTryHelp = "\nTry 'mazegen-cli --help' for more information.\n";
const std::string kPageWrong =
    " is not a4, letter, a4-landscape, letter-landscape or WxHmm with sides of 50 to 2000 mm";

INSTANTIATE_TEST_SUITE_P(
    Options, PdfRefused,
    ::testing::Values(
        RefusedCase{"TooWide",
                    {"--length", "4097", "--width", "2"},
                    "mazegen-cli: a PDF takes mazes of up to 4096 x 4096 cells; 4097 x 2 is too "
                    "large\n"},
        RefusedCase{"TooManyInAll",
                    {"--length", "4096", "--width", "4096", "--count", "2"},
                    "mazegen-cli: a PDF takes up to 16777216 cells in all; 2 mazes of 4096 x 4096 "
                    "cells are 33554432\n"},
        RefusedCase{
            "PageName", {"--page", "a5"}, "mazegen-cli: --page: 'a5'" + kPageWrong + kTryHelp},
        RefusedCase{"PageTooSmall",
                    {"--page", "49.9x100mm"},
                    "mazegen-cli: --page: '49.9x100mm'" + kPageWrong + kTryHelp},
        RefusedCase{"PageTooLarge",
                    {"--page", "100x2001mm"},
                    "mazegen-cli: --page: '100x2001mm'" + kPageWrong + kTryHelp},
        RefusedCase{"PageWithoutUnit",
                    {"--page", "100x100"},
                    "mazegen-cli: --page: '100x100'" + kPageWrong + kTryHelp},
        RefusedCase{"PageOneSide",
                    {"--page", "x100mm"},
                    "mazegen-cli: --page: 'x100mm'" + kPageWrong + kTryHelp},
        RefusedCase{"CountZero",
                    {"--count", "0"},
                    "mazegen-cli: --count: '0' is not a whole number from 1 to 1000" + kTryHelp},
        RefusedCase{"CountTooMany",
                    {"--count", "1001"},
                    "mazegen-cli: --count: '1001' is not a whole number from 1 to 1000" + kTryHelp},
        RefusedCase{"CountInWords",
                    {"--count", "two"},
                    "mazegen-cli: --count: 'two' is not a whole number from 1 to 1000" + kTryHelp}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

// The tool finds the module beside itself; a copy of the tool without it still writes
// text and PNG, and says what is missing for a PDF.
TEST(PdfModule, IsNeededOnlyForAPdfAndNamedWhenMissing) {
    // The tool and its library copied into a tree without the module; the library looks
    // for the module from its own folder.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QFileInfo tool(QStringLiteral(MAZEGEN_CLI_PATH));
    const QFileInfo library(QStringLiteral(MAZEGEN_LIBRARY_PATH));
    const QString fromLibrary =
        library.dir().relativeFilePath(QStringLiteral(MAZEGEN_PDF_MODULE_PATH));
    ASSERT_TRUE(QDir(folder.path()).mkdir("bin"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("lib"));
    const QString copy = folder.filePath("bin/mazegen-cli");
    ASSERT_TRUE(QFile::copy(tool.filePath(), copy));
    ASSERT_TRUE(QFile::copy(library.filePath(), folder.filePath("lib/" + library.fileName())));
    const QString libraryPath = "LD_LIBRARY_PATH=" + folder.filePath("lib");

    const QString missing = QDir::cleanPath(folder.filePath("lib/" + fromLibrary));
    const ReaderRun pdf =
        runReader("env", {libraryPath, copy, "--seed", "1", "-o", folder.filePath("maze.pdf")});
    EXPECT_EQ(pdf.exitCode, 1);
    EXPECT_EQ(pdf.err.toStdString(),
              "mazegen-cli: PDF output needs " + missing.toStdString() + ", which is missing\n");
    EXPECT_FALSE(QFile::exists(folder.filePath("maze.pdf")));
    for (const QString format : {"text", "png"}) {
        const ReaderRun other = runReader("env", {libraryPath, copy, "--seed", "1", "-f", format,
                                                  "-o", folder.filePath("maze." + format)});
        EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    }
}

// Text and PNG runs must start as fast as before: the program itself links no PDF
// library, only the module does.
TEST(PdfModule, HoldsThePdfLibraryAndTheToolDoesNot) {
    const ReaderRun tool = runReader("ldd", {QStringLiteral(MAZEGEN_CLI_PATH)});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    EXPECT_FALSE(tool.out.contains("libhpdf")) << tool.out.toStdString();
    EXPECT_FALSE(tool.out.contains("libcairo")) << tool.out.toStdString();
    const ReaderRun module = runReader("ldd", {QStringLiteral(MAZEGEN_PDF_MODULE_PATH)});
    ASSERT_EQ(module.exitCode, 0) << module.err.toStdString();
    EXPECT_TRUE(module.out.contains("libhpdf")) << module.out.toStdString();
}

}  // namespace
}  // namespace cli::testing

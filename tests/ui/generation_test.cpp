// Presses of the generate button: the picture they show, how the re-run label lets mazegen-cli
// repeat a maze, and how errors reach the user.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <string>
#include <vector>

#include "picture_cells.h"
#include "support/reference_maze.h"
#include "ui/application.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

constexpr QPoint kPictureCorner{kPictureOrigin.x, kPictureOrigin.y};
constexpr QSize kPictureSize{600, 600};
constexpr QRgb kWhite = qRgb(255, 255, 255);

// Calls `onPaint` just before `widget` paints, while the picture holds what is about
// to be shown.
class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget* widget, std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            onPaint_();
        return false;
    }

  private:
    std::function<void()> onPaint_;
};

TEST_F(WindowTest, APressShowsAWhitePictureAtOnceAndTheMazeOfItsSeedAfterwards) {
    const auto references = maze::testing::loadReferenceMazes();
    const auto reference = std::find_if(references.begin(), references.end(), [](const auto& r) {
        return r.name.starts_with("01-defaults-last");
    });
    ASSERT_NE(reference, references.end());
    // The window's defaults, the first mode and a fresh start.
    ASSERT_EQ(reference->texts.length, "128");
    ASSERT_EQ(reference->texts.width, "64");
    ASSERT_EQ(reference->texts.continuePercent, "50");
    ASSERT_EQ(reference->texts.sameDirectionPercent, "30");
    ASSERT_EQ(reference->texts.attemptLimit, "10");
    ASSERT_FALSE(reference->randomMode);
    ASSERT_EQ(reference->startDirection, maze::Direction::None);

    open();
    EXPECT_EQ(firstPixelNot(shown(), kPictureCorner, kPictureSize, faceColour()), "")
        << "before the first press";

    // 'w' for a white picture painted before the settings were converted (the fresh
    // model's last column is still 0), 'm' for anything else.
    std::string paints;
    PaintWatch watch(image(), [&] {
        const auto& picture = image()->picture();
        ASSERT_TRUE(picture.exists());
        const bool white = firstPixelNot(picture.image(), {0, 0}, kPictureSize, kWhite).empty();
        paints += white && form->model().settings.lastColumn == 0 ? 'w' : 'm';
    });
    nextSeed = reference->seed;
    clickGenerate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.ends_with('m'); }));
    EXPECT_EQ(paints.front(), 'w') << paints;

    const MazeReading reading = readMaze(shown(), kPictureCorner, 128, 64);
    EXPECT_EQ(reading.fault, "");
    EXPECT_EQ(reading.rows, reference->rows);
    EXPECT_EQ(form->model().run.direction, reference->endDirection);
    EXPECT_EQ(label("Label6")->text(), QStringLiteral("seed 1 none"));
}

struct Settings {
    int item;  // of RadioGroup1
    const char* length;
    const char* width;
    const char* continuePercent;
    const char* sameDirection;
    const char* attempts;
    std::uint32_t seed;
};

// The maze mazegen-cli makes, as rows of '#' and '.'.
std::vector<std::string> cliMaze(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(MAZEGEN_CLI), arguments);
    EXPECT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    std::vector<std::string> rows;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            rows.push_back(line.toStdString());
    }
    return rows;
}

TEST_F(WindowTest, TheRerunLabelTellsHowMazegenCliMakesTheSameMazeAgain) {
    const Settings runs[] = {
        {0, "128", "64", "50", "30", "10", 305419896u},
        {0, "128", "64", "50", "30", "10", 7u},  // starts from the first run's last direction
        {1, "40", "30", "70", "20", "3", 99u},
        {1, "$7F", "x40", "0", "99", "0", 4294967295u},
        {0, "5", "127", "+12", "0", "1", 0u},
        {1, "384", "64", "50", "30", "10", 1234u},  // 384 wraps to 128 columns
        {0, "70", "-191", "50", "30", "10", 77u},   // -191 wraps to 65 rows
        {0, "$101", "300", "50", "30", "10", 8u},   // 257 and 300: 1 column, 44 rows
    };
    // "seed N D", or "CxR N d" where a typed size wrapped, d the direction's initial: the
    // README's rule makes the command from it.
    const QRegularExpression pattern(
        QStringLiteral("^(?:seed |(\\d+)x(\\d+) )(\\d+) (none|up|down|left|right|[nudlr])$"));
    int carriedDirections = 0;
    open();
    for (const auto& run : runs) {
        SCOPED_TRACE(run.seed);
        if (radioGroup()->itemIndex() != run.item)
            clickRadioItem(run.item);
        ASSERT_EQ(radioGroup()->itemIndex(), run.item);
        edit("Edit4")->setText(QString::fromUtf8(run.length));
        edit("Edit5")->setText(QString::fromUtf8(run.width));
        edit("Edit1")->setText(QString::fromUtf8(run.continuePercent));
        edit("Edit2")->setText(QString::fromUtf8(run.sameDirection));
        edit("Edit3")->setText(QString::fromUtf8(run.attempts));
        const maze::Direction startDirection = form->model().run.direction;
        nextSeed = run.seed;
        clickGenerate();

        const auto match = pattern.match(label("Label6")->text());
        ASSERT_TRUE(match.hasMatch()) << label("Label6")->text().toStdString();
        EXPECT_EQ(match.captured(3).toStdString(), std::to_string(run.seed));
        const std::string direction(maze::directionName(startDirection));
        const bool wrapped = !match.captured(1).isEmpty();
        EXPECT_EQ(match.captured(4).toStdString(), wrapped ? direction.substr(0, 1) : direction);
        EXPECT_EQ(wrapped, std::string(run.length) == "384" || std::string(run.width) == "-191" ||
                               std::string(run.length) == "$101");
        carriedDirections += startDirection == maze::Direction::None ? 0 : 1;

        const int columns = static_cast<int>(form->model().columns());
        const int rows = static_cast<int>(form->model().rows());
        const MazeReading reading = readMaze(shown(), kPictureCorner, columns, rows);
        ASSERT_EQ(reading.fault, "");
        const auto fromCli = cliMaze({
            QStringLiteral("--length"),
            wrapped ? match.captured(1) : QString::fromUtf8(run.length),
            QStringLiteral("--width"),
            wrapped ? match.captured(2) : QString::fromUtf8(run.width),
            QStringLiteral("--continue"),
            QString::fromUtf8(run.continuePercent),
            QStringLiteral("--same-direction"),
            QString::fromUtf8(run.sameDirection),
            QStringLiteral("--attempts"),
            QString::fromUtf8(run.attempts),
            QStringLiteral("--mode"),
            run.item == 0 ? QStringLiteral("last") : QStringLiteral("random"),
            QStringLiteral("--seed"),
            match.captured(3),
            QStringLiteral("--direction"),
            match.captured(4),
            QStringLiteral("--format"),
            QStringLiteral("text"),
        });
        EXPECT_EQ(fromCli, reading.rows);
    }
    EXPECT_EQ(carriedDirections, 7) << "every run but the first starts from a direction";
}

struct BadText {
    const char* field;
    const char* text;
    const char* message;
};

TEST_F(WindowTest, AnErrorIsShownInABoxWhileTheWindowWaitsThenTheWindowGoesOn) {
    const BadText cases[] = {
        {"Edit4", "12x", "'12x' is not a valid integer value."},
        {"Edit4", "200", "'200' is not a valid maze length: it gives 200 cells, and 1 to 128 fit."},
        {"Edit5", "0", "'0' is not a valid maze width: it gives 256 cells, and 1 to 128 fit."},
        // Disabled in the first mode, and still converted.
        {"Edit1", "abc", "'abc' is not a valid integer value."},
        {"Edit2", "тридцать", "'тридцать' is not a valid integer value."},
        {"Edit3", " 10 ", "' 10 ' is not a valid integer value."},
    };
    const QString title =
        applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(title, QStringLiteral("ui_tests"));
    open();
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.text);
        QLineEdit* field = edit(bad.field);
        const QString good = field->text();

        nextSeed = 11;
        const maze::Direction start = form->model().run.direction;
        clickGenerate();
        ASSERT_EQ(readMaze(shown(), kPictureCorner, 128, 64).fault, "");
        EXPECT_EQ(label("Label6")->text(), rerunText(11, start)) << "names the maze shown";

        field->setText(QString::fromUtf8(bad.text));
        std::string pictureWhileOpen = "not seen";
        QString rerunWhileOpen = QStringLiteral("not seen");
        closeNextBox([&] {
            pictureWhileOpen = firstPixelNot(shown(), kPictureCorner, kPictureSize, kWhite);
            rerunWhileOpen = label("Label6")->text();
            clickRadioItem(1);  // a click that the open box must keep from the window
        });
        clickGenerate();
        ASSERT_TRUE(seenBox.appeared);
        EXPECT_EQ(seenBox.text.toStdString(), bad.message);
        EXPECT_EQ(seenBox.title, title);
        EXPECT_EQ(seenBox.icon, QMessageBox::Critical);
        EXPECT_EQ(seenBox.buttons, QMessageBox::Ok);
        EXPECT_TRUE(seenBox.applicationModal);
        EXPECT_EQ(pictureWhileOpen, "");
        EXPECT_EQ(radioGroup()->itemIndex(), 0) << "the window took a click while the box was open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        EXPECT_EQ(firstPixelNot(shown(), kPictureCorner, kPictureSize, kWhite), "");
        // No line for a maze no longer shown.
        EXPECT_EQ(rerunWhileOpen, "");
        EXPECT_EQ(label("Label6")->text(), "");

        field->setText(good);
        nextSeed = 12;
        clickGenerate();
        EXPECT_EQ(readMaze(shown(), kPictureCorner, 128, 64).fault, "");
    }
}

// An error from any other event handler reaches the same box instead of Qt's loop.
// (Only through QCoreApplication here: Qt Gui and Widgets are not built to unwind.)
TEST_F(WindowTest, AnErrorFromAnyOtherEventHandlerReachesTheSameBox) {
    class Throwing : public QObject {
      public:
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User)
                throw std::runtime_error("broken handler");
            return QObject::event(event);
        }
    };
    Throwing receiver;
    QEvent event(QEvent::User);
    closeNextBox();
    EXPECT_TRUE(QCoreApplication::sendEvent(&receiver, &event));
    ASSERT_TRUE(seenBox.appeared);
    EXPECT_EQ(seenBox.text, QStringLiteral("broken handler."));
    EXPECT_EQ(seenBox.icon, QMessageBox::Critical);
}

TEST(ApplicationTitle, IsTheFileNameUpToItsFirstPeriodLowerCasedAfterItsFirstCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"mazegen", "mazegen"},
        {"MAZEGEN.EXE", "Mazegen"},
        {"Maze.Gen.exe", "Maze"},
        {"mAZEGEN", "mazegen"},
        {"mazegen-cli", "mazegen-cli"},
        {"ГЕНЕРАТОР.exe", "Генератор"},
        {".hidden", ""},
        {"X", "X"},
    };
    for (const auto& [fileName, title] : cases) {
        EXPECT_EQ(applicationTitle(QString::fromUtf8(fileName)), QString::fromUtf8(title))
            << fileName;
    }
}

}  // namespace
}  // namespace ui::testing

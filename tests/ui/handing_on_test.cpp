// How the window hands its maze on without a control of its own: dragging the picture
// out as a PNG file with the maze's recipe, and what it tells a screen reader.
#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include "mazegen_version.h"
#include "picture_cells.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// What a drag carried, kept after the drag's data is gone.
struct Carried {
    // Stays false when the press and move led to no drag, which is how the test tells that there
    // was nothing to drag.
    bool started = false;
    QStringList formats;
    QByteArray png;
    QList<QUrl> urls;
};

class HandingOnTest : public WindowTest {
  protected:
    // Puts a recorder in place of the step that starts the drag. The recorder is handed the mime
    // data to keep, so it copies out what the tests look at and then deletes it.
    void openRecordingDrags() {
        open();
        image()->setDragStarter([this](QMimeData* data) {
            carried.started = true;
            carried.formats = data->formats();
            carried.png = data->data(QStringLiteral("image/png"));
            carried.urls = data->urls();
            delete data;
        });
    }

    // Presses on the picture and moves far enough to start a drag.
    void dragPicture() {
        // Cleared first, so that an earlier drag cannot pass for this one.
        carried = {};
        // The move is 40 pixels to the right, well past Qt's usual start distance of 10. The
        // release ends the press before the next drag begins.
        QTest::mousePress(image(), Qt::LeftButton, Qt::NoModifier, {100, 100});
        QTest::mouseMove(image(), {140, 100});
        QTest::mouseRelease(image(), Qt::LeftButton, Qt::NoModifier, {140, 100});
    }

    // Takes text rather than numbers, so that a test can also type "$20" or "abc".
    void setSettings(const char* length, const char* width) {
        edit("Edit4")->setText(QString::fromUtf8(length));
        edit("Edit5")->setText(QString::fromUtf8(width));
    }

    Carried carried;
};

// The PNG mazegen-cli writes for these arguments.
QByteArray toolPng(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(MAZEGEN_CLI), QStringList(arguments) << "--format"
                                                                   << "png");
    // EXPECT and not ASSERT, since an ASSERT cannot stand in a function that returns a value.
    // After a failure the caller gets whatever output there was.
    EXPECT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

TEST_F(HandingOnTest, DraggingThePictureCarriesTheMazeAsThePngTheToolWrites) {
    openRecordingDrags();
    dragPicture();
    EXPECT_FALSE(carried.started) << "no maze yet, nothing to drag";

    struct Case {
        const char* length;
        const char* width;
        std::uint32_t seed;
        QString toolLength;  // what the file says and the tool takes
    };
    // The second case is a length that does not stay as typed: 384 becomes 128, which is 384 -
    // 256. Its width goes to the tool as the same text the box gets.
    for (const Case& c : {Case{"40", "25", 99, "40"}, Case{"384", "$20", 5, "128"}}) {
        SCOPED_TRACE(c.length);
        setSettings(c.length, c.width);
        // Read before the click, because the tool must be given the direction the run starts from,
        // not the one it leaves behind.
        const maze::Direction start = form->model().run.direction;
        // The fixture's seed source returns this during the click, so it has to be set before it.
        nextSeed = c.seed;
        clickGenerate();
        dragPicture();
        ASSERT_TRUE(carried.started);
        EXPECT_TRUE(carried.formats.contains("image/png"));
        EXPECT_TRUE(carried.formats.contains("text/uri-list"));

        const QImage dragged = QImage::fromData(carried.png, "PNG");
        const QStringList arguments = {
            "--length",    c.toolLength,
            "--width",     c.width,
            "--seed",      QString::number(c.seed),
            "--direction", QString::fromUtf8(maze::directionName(start))};
        // Both files are decoded and brought to one pixel format, so a different compression or
        // colour depth does not count as a difference.
        const QImage fromTool = QImage::fromData(toolPng(arguments), "PNG");
        ASSERT_FALSE(dragged.isNull());
        EXPECT_EQ(dragged.convertToFormat(QImage::Format_RGB32),
                  fromTool.convertToFormat(QImage::Format_RGB32));
        // The dragged picture may be smaller than the one in the window, so the shown one is cut
        // to its size from the top-left corner. QImage equality also compares formats, hence the
        // conversion.
        EXPECT_EQ(dragged, image()
                               ->picture()
                               .image()
                               .copy(0, 0, dragged.width(), dragged.height())
                               .convertToFormat(dragged.format(), dragged.colorTable()));
        // "Software" is left out here and gets its own check below, against the window program's
        // name and version.
        for (const QString& key : fromTool.textKeys()) {
            if (key != "Software") {
                EXPECT_EQ(dragged.text(key), fromTool.text(key)) << key.toStdString();
            }
        }
        EXPECT_EQ(dragged.text("length"), c.toolLength);
        EXPECT_EQ(dragged.text("Software"), "mazegen " MAZEGEN_VERSION);

        ASSERT_EQ(carried.urls.size(), 1);
        // Seed 99 gives maze-99.png.
        EXPECT_EQ(carried.urls[0].fileName(), QStringLiteral("maze-%1.png").arg(c.seed));
        QFile file(carried.urls[0].toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file must outlive the drag's data, which the recorder has already deleted.
        EXPECT_EQ(file.readAll(), carried.png);

        // The file alone makes the maze again.
        QProcess like;
        like.start(QStringLiteral(MAZEGEN_CLI), {"--like", file.fileName(), "-f", "text"});
        ASSERT_TRUE(like.waitForFinished(10000));
        EXPECT_EQ(like.exitCode(), 0) << like.readAllStandardError().toStdString();
        // The size comes from the model and not from the boxes: for a typed 384 there are 128
        // columns to read.
        const MazeReading shownMaze = readMaze(shown(), {kPictureOrigin.x, kPictureOrigin.y},
                                               static_cast<int>(form->model().columns()),
                                               static_cast<int>(form->model().rows()));
        std::vector<std::string> remade;
        // The newline that ends the output leaves an empty last piece, which is no row of the
        // maze.
        for (const QByteArray& line : like.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                remade.push_back(line.toStdString());
        }
        EXPECT_EQ(remade, shownMaze.rows);
    }

    // A failed run leaves a white picture and nothing to drag.
    setSettings("abc", "25");
    // Armed before the click, since the message box takes over as soon as the run fails.
    closeNextBox();
    clickGenerate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return seenBox.appeared; }));
    dragPicture();
    EXPECT_FALSE(carried.started);
}

QString accessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QStringLiteral("<none>") : face->text(kind);
}

TEST_F(HandingOnTest, AScreenReaderHearsEachBoxByItsLabelAndWhatThePictureShows) {
    open();
    // The numbers of a box and its label differ: Edit1 goes with Label3 and Edit3 with Label1.
    for (const auto& [box, caption] : {std::pair{"Edit4", "Label4"},
                                       {"Edit5", "Label5"},
                                       {"Edit1", "Label3"},
                                       {"Edit2", "Label2"},
                                       {"Edit3", "Label1"}}) {
        EXPECT_EQ(accessibleText(edit(box), QAccessible::Name), label(caption)->text()) << box;
    }
    EXPECT_EQ(accessibleText(image(), QAccessible::Name), QStringLiteral("Лабиринт"));
    EXPECT_EQ(accessibleText(image(), QAccessible::Description),
              QStringLiteral("Лабиринта ещё нет"));
    // The widths take the three forms of the Russian noun: 64 needs "клетки", 21 needs "клетка",
    // and 11 needs "клеток" although it also ends in 1.
    const struct {
        const char* length;
        const char* width;
        const char* description;
    } runs[] = {
        {"128", "64", "Лабиринт размером 128 на 64 клетки: стены синие, проходы белые"},
        {"5", "11", "Лабиринт размером 5 на 11 клеток: стены синие, проходы белые"},
        {"30", "21", "Лабиринт размером 30 на 21 клетка: стены синие, проходы белые"},
    };
    for (const auto& run : runs) {
        setSettings(run.length, run.width);
        clickGenerate();
        EXPECT_EQ(accessibleText(image(), QAccessible::Description),
                  QString::fromUtf8(run.description));
    }
}

}  // namespace
}  // namespace ui::testing

// Judges a screenshot of the mazegen window, for the end-to-end test.
//
//   maze_shot_check maze SHOT COLUMNS ROWS
//       Exit 0 when the picture holds a valid maze of COLUMNS x ROWS cells at its
//       top-left (every cell exactly blue or white, a wall border, the passages one
//       tree, no open 2 x 2 block) and white everywhere else; otherwise print what is
//       wrong and exit 1.
//   maze_shot_check colours SHOT
//       Print the colour that fills the whole picture ("mixed" when there is none) and
//       the window's face colour, as "#rrggbb #rrggbb".
//   maze_shot_check point NAME
//       Print "X Y", the client coordinates of a place a user clicks: button,
//       length-box, continue-box, first-mode-item or picture.
//
// SHOT is a PNG of the window's client area. Exit 2 when the file cannot be read or the
// arguments are wrong.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture_cells.h"
#include "support/maze_checks.h"
#include "support/window_layout.h"

namespace {

using namespace mazegen::testing;

constexpr QPoint kPictureCorner{kPictureOrigin.x, kPictureOrigin.y};

int usage() {
    std::fputs("usage: maze_shot_check maze SHOT COLUMNS ROWS | colours SHOT | point NAME\n",
               stderr);
    return 2;
}

int printPoint(const std::string& name) {
    const struct {
        const char* name;
        Point point;
    } points[] = {{"button", kGenerateButton},
                  {"length-box", kLengthBox},
                  {"continue-box", kContinueBox},
                  {"first-mode-item", kFirstModeItem},
                  // Well inside the picture, where a drag starts.
                  {"picture", {kPictureOrigin.x + 100, kPictureOrigin.y + 100}}};
    for (const auto& p : points) {
        if (name == p.name) {
            std::printf("%d %d\n", p.point.x, p.point.y);
            return 0;
        }
    }
    return usage();
}

QString hex(QRgb colour) {
    return QStringLiteral("#%1").arg(colour & 0xffffffu, 6, 16, QLatin1Char('0'));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "point" && argc == 3)
        return printPoint(argv[2]);
    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    if (command == "maze" && argc == 5) {
        const auto reading =
            ui::testing::readMaze(shot, kPictureCorner, std::atoi(argv[3]), std::atoi(argv[4]));
        std::string fault = reading.fault;
        if (fault.empty())
            fault = maze::testing::structureFault(reading.rows);
        if (fault.empty())
            return 0;
        std::printf("%s\n", fault.c_str());
        return 1;
    }
    if (command == "colours" && argc == 3) {
        const QRgb first = shot.pixel(kPictureCorner);
        const bool plain =
            ui::testing::firstPixelNot(shot, kPictureCorner, {600, 600}, first).empty();
        const QString fill = plain ? hex(first) : QStringLiteral("mixed");
        std::printf("%s %s\n", qPrintable(fill), qPrintable(hex(shot.pixel(4, 4))));
        return 0;
    }
    return usage();
}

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
//
// SHOT is a PNG of the window's client area; the picture is at 24, 16. Exit 2 when
// the file cannot be read or the arguments are wrong.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture_cells.h"
#include "support/maze_checks.h"

namespace {

constexpr QPoint kPictureOrigin{24, 16};

QString hex(QRgb colour) {
    return QStringLiteral("#%1").arg(colour & 0xffffffu, 6, 16, QLatin1Char('0'));
}

int usage() {
    std::fputs("usage: maze_shot_check maze SHOT COLUMNS ROWS | colours SHOT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    if (command == "maze" && argc == 5) {
        const auto reading =
            ui::testing::readMaze(shot, kPictureOrigin, std::atoi(argv[3]), std::atoi(argv[4]));
        std::string fault = reading.fault;
        if (fault.empty())
            fault = maze::testing::structureFault(reading.rows);
        if (fault.empty())
            return 0;
        std::printf("%s\n", fault.c_str());
        return 1;
    }
    if (command == "colours" && argc == 3) {
        const QRgb first = shot.pixel(kPictureOrigin);
        const bool plain =
            ui::testing::firstPixelNot(shot, kPictureOrigin, {600, 600}, first).empty();
        const QString fill = plain ? hex(first) : QStringLiteral("mixed");
        std::printf("%s %s\n", qPrintable(fill), qPrintable(hex(shot.pixel(4, 4))));
        return 0;
    }
    return usage();
}

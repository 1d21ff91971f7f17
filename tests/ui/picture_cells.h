// Reads a maze back from the pixels of a shown picture, for checks on what the user
// sees: in a widget's grab or in a screenshot of the real window.
#pragma once

#include <QImage>
#include <QPoint>
#include <string>
#include <vector>

namespace ui::testing {

struct MazeReading {
    // Rows from the top: '#' for a blue cell, '.' for a white one.
    std::vector<std::string> rows;
    // The first pixel that breaks the picture's rules, or "" when none does.
    std::string fault;
};

// Reads a maze of `columns` x `rows` cells, 4 x 4 pixels each, from the 600 x 600
// picture whose top-left corner is at `origin` in `image`. Every pixel of a cell must be
// exactly blue (0, 0, 255) or exactly white, all 16 alike, and every pixel of the
// picture outside the maze white.
MazeReading readMaze(const QImage& image, QPoint origin, int columns, int rows);

// "" when every pixel of the `size` rectangle at `origin` is `colour`, otherwise where
// the first one is not.
std::string firstPixelNot(const QImage& image, QPoint origin, QSize size, QRgb colour);

}  // namespace ui::testing

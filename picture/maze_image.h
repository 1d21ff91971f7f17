// A finished maze as a picture file's image: one square of pixels per cell, walls
// blue and passages white, the same colours the window paints.
#pragma once

#include <QImage>
#include <functional>

#include "maze/maze_model.h"

namespace picture {

inline constexpr QRgb kWallRgb = qRgb(0, 0, 255);
inline constexpr QRgb kPassageRgb = qRgb(255, 255, 255);

// Read access to the area of a finished maze, whatever storage holds it, so that every
// storage feeds the same renderer.
struct MazeGridView {
    int columns = 0;
    int rows = 0;
    // True for a wall at column x, row y. Called only with 0 <= x < columns and
    // 0 <= y < rows.
    std::function<bool(int x, int y)> isWall;
};

// The area of the window's model: columns 0..LastColumn, rows 0..LastRow. The view
// reads `model` when it is used, so `model` must outlive it.
MazeGridView gridViewOf(const maze::MazeModel& model);

// Cell (x, y) becomes the square of pixels x * cellSize .. (x + 1) * cellSize - 1 by
// y * cellSize .. (y + 1) * cellSize - 1, in kWallRgb or kPassageRgb; the image holds
// the area and nothing else. It is 1-bit indexed (Format_Mono, colour 0 wall, colour 1
// passage), which keeps PNG files small.
//
// Preconditions: cellSize >= 1, grid.columns >= 1, grid.rows >= 1.
// Returns a null image when the picture would be too large for a QImage.
QImage renderMazeImage(const MazeGridView& grid, int cellSize);

}  // namespace picture

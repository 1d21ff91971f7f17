// A finished maze as a picture file's image: one square of pixels per cell, walls
// blue and passages white, the same colours the window paints.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "maze/large_maze.h"
#include "picture/colours.h"

namespace picture {

// Read access to the area of a finished maze, a row at a time, whatever storage holds
// it, so that every storage feeds the same renderer.
struct MazeGridView {
    int columns = 0;
    int rows = 0;
    // Writes row y as text into cells[0 .. columns): '#' for a wall, '.' for a
    // passage. Called only with 0 <= y < rows.
    std::function<void(int y, char* cells)> readRow;
};

// The area of a finished large maze. The view reads `maze` when it is used, so `maze`
// must outlive it.
MazeGridView gridViewOf(const maze::LargeMaze& maze);

// Bytes of the image renderMazeImage makes for `columns` x `rows` cells at `cellSize`
// pixels a cell.
std::uint64_t mazeImageBytes(std::uint32_t columns, std::uint32_t rows, int cellSize);

// Cell (x, y) becomes the square of pixels x * cellSize .. (x + 1) * cellSize - 1 by
// y * cellSize .. (y + 1) * cellSize - 1, in kWallRgb or kPassageRgb; the image holds
// the area and nothing else. It is 1-bit indexed (Format_Mono, colour 0 wall, colour 1
// passage), which keeps PNG files small.
//
// Preconditions: cellSize >= 1, grid.columns >= 1, grid.rows >= 1.
// Returns a null image when the picture would be too large for a QImage (a side of more
// than 2^31 - 1 pixels) or for the memory.
QImage renderMazeImage(const MazeGridView& grid, int cellSize);

}  // namespace picture

// libmazegen: random corridor mazes from a program. The same settings and seed give the
// same maze as mazegen-cli and the window, cell for cell.
//
//   mazegen::Settings settings;              // 128 x 64 cells, the tool's defaults
//   settings.columns = 32;
//   settings.rows = 16;
//   const mazegen::Maze maze = mazegen::Maze::generate(settings, 7);
//   std::fputs(maze.text().c_str(), stdout);  // as `mazegen-cli --length 32 --width 16 --seed 7`
//
// Every function reports failure by throwing mazegen::Error, whose what() is the message
// mazegen-cli prints for the same mistake, without the leading "mazegen-cli: ".
// Objects are not shared between threads while one of them changes; distinct objects may
// be used from any threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mazegen/export.h"

namespace mazegen {

// What goes wrong, in the tool's words: "--length: '0' is not a valid maze length: it
// must be 1 to 32768 cells".
class MAZEGEN_API Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Which active cell a corridor grows from: always the newest (the tool's default), or,
// for each cell, the newest with a chance of continuePercent and a random one otherwise
// (mazegen-cli --random).
enum class Mode : std::uint8_t { Last, Random };

// Doors in the outer wall (mazegen-cli --openings): none, beside the start cell and the
// far corner, the two border cells with the longest path between them, or one door
// whose path ends at the start cell (centre).
enum class Doors : std::uint8_t { None, Corners, Longest, Centre };

// The settings of one maze, with mazegen-cli's defaults. Checked by Maze::generate.
struct Settings {
    // Cells across and down, each 1 to 32768 (--length and --width).
    std::uint32_t columns = 128;
    std::uint32_t rows = 64;
    // Percentages 0 to 100 and the attempts a corridor cell gets (0 means 256); as the
    // tool, only their low 8 bits are kept (--continue, --same-direction, --attempts).
    std::uint32_t continuePercent = 50;
    std::uint32_t sameDirectionPercent = 30;
    std::uint32_t attemptLimit = 10;
    Mode mode = Mode::Last;
    // The direction the first corridor starts in: "none", "up", "down", "left" or
    // "right" (--direction).
    std::string direction = "none";
    Doors doors = Doors::None;
};

// A cell: column x from 0 at the left, row y from 0 at the top.
struct Cell {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The way through a maze with doors: the doors and every cell of the path between them,
// both doors included. `path` is a byte a cell, row after row (columns() bytes a row):
// 1 on the path, 0 elsewhere.
struct Solution {
    Cell entrance;
    Cell exit;
    std::uint64_t length = 0;
    std::vector<std::uint8_t> path;
};

// The mode and the doors named as mazegen-cli's --mode and --openings take them ("last",
// "random"; "none", "corners", "longest", "centre"), for programs that take the names
// from their users. Throw Error with the tool's message for any other name.
MAZEGEN_API Mode modeNamed(std::string_view name);
MAZEGEN_API Doors doorsNamed(std::string_view name);

// A finished maze, read-only. Move-only: its grid stays where it is when the Maze moves.
class MAZEGEN_API Maze {
  public:
    // Grows the maze of `settings` and `seed`, as mazegen-cli does with the same options
    // and --seed, and cuts its doors. Throws Error for a setting the tool refuses, with
    // the tool's message; for a maze with no room for the doors asked for ("no room for
    // doors: ..."); and for memory it cannot have ("not enough memory for a W x H maze").
    static Maze generate(const Settings& settings, std::uint32_t seed);

    Maze(Maze&&) noexcept;
    Maze& operator=(Maze&&) noexcept;
    ~Maze();

    const Settings& settings() const;
    std::uint32_t seed() const;
    std::uint32_t columns() const;
    std::uint32_t rows() const;

    // The grid: rows() x columns() bytes, row after row, 1 for a wall and 0 for a passage
    // (the doors are passages). Valid, and unchanged, as long as the Maze lives.
    const std::uint8_t* grid() const;
    // Precondition: x < columns(), y < rows().
    bool isWall(std::uint32_t x, std::uint32_t y) const {
        return grid()[std::size_t{y} * columns() + x] != 0;
    }

    // The maze exactly as `mazegen-cli --format text` writes it: a line a row, '#' for a
    // wall and '.' for a passage; with `withSolution`, '+' on the path (Error without
    // doors, as solve()).
    std::string text(bool withSolution = false) const;

    // The way between the doors. Throws Error when the maze has no doors.
    Solution solve() const;

    // The counts mazegen-cli --stats writes, in its order and under its names: columns,
    // rows, passages, isolated, dead_ends, straights, turns, junctions, crossroads,
    // longest_straight, longest_path, then solution_length with doors.
    std::vector<std::pair<std::string, std::uint64_t>> statistics() const;

    // Writes the maze to the file `path` exactly as mazegen-cli -o path writes it with the
    // maze's settings and seed: `format` is one of formatNames(), or empty for the one
    // the file name's ending asks for (text when none does); `withSolution` draws the
    // path (mazegen-cli --solution; doors default to corners then). A Tiled JSON map
    // comes with its tile picture beside it, as the tool writes it (level.tiles.png for
    // level.tmj). An existing file is replaced only once the new one is complete.
    // Throws Error with the tool's message when the format or the file cannot be
    // written.
    void save(const std::string& path, std::string_view format = {},
              bool withSolution = false) const;

  private:
    struct State;
    explicit Maze(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Grows `count` mazes of `settings`, the i-th with seed `seed + i` (modulo 2^32), each
// exactly as Maze::generate would, on `threads` threads (0: one a processor), and writes
// their grids one after the other into out[0 .. count * rows * columns), in the layout of
// Maze::grid(). Throws Error as Maze::generate does, before anything is grown for a
// setting and otherwise for a maze that fails, once every thread has stopped (the
// grids are then unspecified). Precondition: `out` has room for all the grids.
MAZEGEN_API void generateMany(const Settings& settings, std::uint32_t seed, std::uint32_t count,
                              std::uint8_t* out, unsigned threads = 0);

// The formats Maze::save writes, by the names it takes: {"text", "png", "svg", "pdf", ...}.
MAZEGEN_API std::vector<std::string> formatNames();

// The library's version, "0.1.0".
MAZEGEN_API const char* version();

}  // namespace mazegen

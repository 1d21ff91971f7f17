// What mazegen-cli and its PDF module (mazegen-pdf.so, formats/pdf_format.cpp) share: one
// C entry point taking plain structs, so that the tool needs neither the PDF library nor
// anything of the module's but this header. The tool loads the module only when it
// writes a PDF (formats/pdf_writer.h), which keeps the library out of every other run.
//
// The names carry a version: a change to any struct below is a new name, and a module
// of another version is refused rather than misread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One maze, read a row at a time as text: '#' wall, '.' passage, '+' passage on the
// solution. Maze pages show '+' cells as passages; answer pages in the path colour.
typedef struct mazegen_pdf_maze_v2 {
    uint32_t columns;
    uint32_t rows;
    void* context;
    // Writes row y (< rows) into cells[0 .. columns).
    void (*read_row)(void* context, uint32_t y, char* cells);
    // Nonzero when the maze has a way through: it starts at the entrance, a door in the
    // outer wall or the shape's edge, and ends at the exit, a door too or a passage cell
    // inside; each a cell (x, y) of the rows.
    int has_way;
    uint32_t entrance_x;
    uint32_t entrance_y;
    uint32_t exit_x;
    uint32_t exit_y;
} mazegen_pdf_maze_v2;

// A document of `count` mazes, one a page, then, when `answers`, an answer page for each
// in the same order.
typedef struct mazegen_pdf_job_v2 {
    // sizeof(mazegen_pdf_job_v2), as a check.
    size_t size;
    // The page and its margins, in points (1/72 inch).
    double page_width;
    double page_height;
    double margin;
    // Red, green, blue.
    uint8_t wall[3];
    uint8_t passage[3];
    uint8_t path[3];
    uint32_t count;
    int answers;
    void* context;
    // Makes maze `index` (called once for each, 0, 1, ... in order) and describes it in
    // *maze, valid until the next call. Returns 0, or nonzero when the maze cannot be
    // made: the module then stops, and the caller knows why.
    int (*make_maze)(void* context, uint32_t index, mazegen_pdf_maze_v2* maze);
    // The words on maze `index`'s page (answer 0) or its answer page (answer 1): field 0
    // its heading ("Maze 3"), 1 its place in the document ("3 of 10"), 2 its difficulty
    // ("Difficulty 47 of 100"), 3 the command that makes it again, for the footer; any
    // may be empty. UTF-8; ASCII and the dashes U+2013 and U+2014 are shown, other
    // characters as '?'. Valid until the next call.
    const char* (*page_text)(void* context, uint32_t index, int answer, int field);
    // The document's information, asked for once after the last maze is made:
    // field 0 title, 1 subject, 2 creator, 3 keywords. ASCII; valid until the next call.
    const char* (*info)(void* context, int field);
    // Takes the next bytes of the file. Returns 0, or nonzero when they cannot be
    // written: the module then stops, and the caller knows why.
    int (*write)(void* context, const void* bytes, size_t length);
} mazegen_pdf_job_v2;

// The entry point's name and type. Returns 0 when the whole file is written,
// MAZEGEN_PDF_OUT_OF_MEMORY when memory ran out, another nonzero value otherwise; then
// `error` holds the module's reason (at most error_size bytes, with its terminating
// zero), or is empty when a callback failed. Nothing is thrown out of it.
#define MAZEGEN_PDF_OUT_OF_MEMORY 2
#define MAZEGEN_PDF_ENTRY_V2 "mazegen_pdf_write_v2"
typedef int (*mazegen_pdf_write_v2_fn)(const struct mazegen_pdf_job_v2* job, char* error,
                                       size_t error_size);

#ifdef __cplusplus
}
#endif

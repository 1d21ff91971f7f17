// The maze as a graph, for path-finding code and level tools: its places (doors,
// junctions and dead ends) and the corridors between them.
#pragma once

#include <optional>
#include <string>

#include "formats/row_source.h"

namespace formats {

struct GraphStyle {
    // Whether each edge lists the cells of its corridor.
    bool cells = false;
};

// Writes the maze's passages as one JSON object:
//   {"columns": C, "rows": R, "settings": {key: value, ...},
//    "nodes": [{"id": 0, "kind": "door", "cell": [x, y]}, ...],
//    "edges": [{"from": 0, "to": 4, "length": 7, "cells": [[x, y], ...]}, ...]}
// Cells are [x, y] in the text grid's coordinates: column x and row y from (0, 0) at the
// top left. "settings" holds `metadata` in its order, each value as keptValue
// (formats/map_text.h) gives it.
//
// A node is a passage that is a "door" (in the outer ring), a "dead-end" (one passage
// beside it), a "junction" (three or four), or "isolated" (none); nodes are numbered in
// row order from 0. Every other passage has exactly two passages beside it and lies on
// a corridor between two nodes: an edge. Edges come in the order of the node they are
// found from ("from"), then right, down, left, up; "length" is its steps from node to
// node, and "cells", present only when style.cells, the cells between the two nodes in
// order from "from" to "to", so length = cells + 1. A corridor that closes on itself
// with no node on it (never in a grown maze, which is a tree) gets a node of kind "loop"
// on its first cell in row order, and an edge from it to itself.
//
// The passages rebuild from the graph exactly: the nodes' cells and the edges' cells.
// Memory: four bits a cell (the passages, the corridors walked, the nodes, and a count
// of nodes for each 64 cells), besides a piece of about a megabyte of text. Returns the sink's
// reason when a write fails.
std::optional<std::string> writeGraph(const RowSource& maze, const GraphStyle& style,
                                      const Metadata& metadata, ByteSink& sink,
                                      const RowProgress& progress = {});

}  // namespace formats

#include "formats/graph_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>
#include <vector>

#include "formats/map_text.h"

namespace formats {
namespace {

// One bit a cell, by its index y * columns + x.
class CellBits {
  public:
    explicit CellBits(std::uint64_t cells) : words_((cells + 63) / 64) {}
    bool operator[](std::uint64_t cell) const { return words_[cell / 64] >> (cell % 64) & 1u; }
    void set(std::uint64_t cell) { words_[cell / 64] |= std::uint64_t{1} << (cell % 64); }
    void clear() { std::fill(words_.begin(), words_.end(), 0); }

    // Calls visit(cell) for each set bit in order, until it returns false. Returns
    // whether every call returned true.
    template <class Visit>
    bool forEachSet(Visit visit) const {
        for (std::size_t i = 0; i < words_.size(); ++i) {
            for (std::uint64_t word = words_[i]; word != 0; word &= word - 1) {
                if (!visit(i * 64 + static_cast<std::uint64_t>(std::countr_zero(word))))
                    return false;
            }
        }
        return true;
    }

    // Makes rank() work; the bits must not change after.
    void countRanks() {
        ranks_.resize(words_.size());
        std::uint64_t before = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            ranks_[i] = before;
            before += static_cast<std::uint64_t>(std::popcount(words_[i]));
        }
    }
    // How many bits before `cell` are set: a node's id from its cell, without a search.
    std::uint64_t rank(std::uint64_t cell) const {
        const std::uint64_t below = (std::uint64_t{1} << (cell % 64)) - 1;
        return ranks_[cell / 64] +
               static_cast<std::uint64_t>(std::popcount(words_[cell / 64] & below));
    }

  private:
    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> ranks_;
};

// Right, down, left, up.
constexpr std::array<int, 4> kStepX = {1, 0, -1, 0};
constexpr std::array<int, 4> kStepY = {0, 1, 0, -1};

class Graph {
  public:
    Graph(const RowSource& maze, const RowProgress& progress)
        : columns_(maze.columns()),
          rows_(maze.rows()),
          passages_(std::uint64_t{columns_} * rows_),
          visited_(std::uint64_t{columns_} * rows_),
          nodeCells_(std::uint64_t{columns_} * rows_) {
        // One pass over the rows, three at a time: a cell's kind needs the rows beside it.
        std::vector<char> above(columns_, kWallCell);
        std::vector<char> here(columns_);
        std::vector<char> below(columns_, kWallCell);
        if (rows_ > 0)
            maze.readRow(0, here.data());
        for (std::uint32_t y = 0; y < rows_; ++y) {
            if (y + 1 < rows_)
                maze.readRow(y + 1, below.data());
            else
                std::fill(below.begin(), below.end(), kWallCell);
            for (std::uint32_t x = 0; x < columns_; ++x) {
                if (here[x] == kWallCell)
                    continue;
                const std::uint64_t cell = index(x, y);
                passages_.set(cell);
                const int beside = (x > 0 && here[x - 1] != kWallCell) +
                                   (x + 1 < columns_ && here[x + 1] != kWallCell) +
                                   (above[x] != kWallCell) + (below[x] != kWallCell);
                if (beside != 2 || inOuterRing(x, y, columns_, rows_)) {
                    nodeCells_.set(cell);
                }
            }
            std::swap(above, here);
            std::swap(here, below);
            if (progress && (y % 64 == 63 || y + 1 == rows_))
                progress(y + 1);
        }
        // Corridors that close on themselves are left unvisited by a walk from every
        // node; each gets a node on its first cell.
        walkAll(nullptr);
        for (std::uint64_t cell = 0; cell < std::uint64_t{columns_} * rows_; ++cell) {
            if (passages_[cell] && !visited_[cell] && !isNodeCell(cell)) {
                loopNodes_.push_back(cell);
                nodeCells_.set(cell);
                markLoop(cell);
            }
        }
        visited_.clear();
        nodeCells_.countRanks();
    }

    std::uint32_t columns() const { return columns_; }
    // Calls visit(cell) for each node in row order, until it returns false.
    template <class Visit>
    bool forEachNode(Visit visit) const {
        return nodeCells_.forEachSet(visit);
    }

    std::string_view kind(std::uint64_t cell) const {
        const auto x = static_cast<std::uint32_t>(cell % columns_);
        const auto y = static_cast<std::uint32_t>(cell / columns_);
        if (inOuterRing(x, y, columns_, rows_))
            return "door";
        if (std::binary_search(loopNodes_.begin(), loopNodes_.end(), cell))
            return "loop";
        switch (neighbours(x, y)) {
            case 0:
                return "isolated";
            case 1:
                return "dead-end";
            default:
                return "junction";
        }
    }

    struct Edge {
        std::uint64_t from;
        std::uint64_t to;
        std::uint64_t length;
        // The cells between, when asked for.
        std::vector<std::uint64_t>* cells;
    };

    // Calls `found` with each edge once; returns its first failure.
    template <class Found>
    std::optional<std::string> edges(std::vector<std::uint64_t>* cells, Found found) {
        std::optional<std::string> failure;
        walkAll(
            [&](const Edge& edge) {
                if (!failure)
                    failure = found(edge);
            },
            cells);
        return failure;
    }

    std::uint64_t nodeId(std::uint64_t cell) const { return nodeCells_.rank(cell); }

  private:
    std::uint64_t index(std::uint32_t x, std::uint32_t y) const {
        return std::uint64_t{y} * columns_ + x;
    }

    bool passage(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < columns_ && y < rows_ &&
               passages_[index(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))];
    }

    int neighbours(std::uint32_t x, std::uint32_t y) const {
        int count = 0;
        for (std::size_t d = 0; d < 4; ++d)
            count += passage(std::int64_t{x} + kStepX[d], std::int64_t{y} + kStepY[d]) ? 1 : 0;
        return count;
    }

    bool isNodeCell(std::uint64_t cell) const { return nodeCells_[cell]; }

    // Marks the corridor through `cell`, a loop with no node, as walked.
    void markLoop(std::uint64_t cell) {
        std::uint64_t previous = cell;
        std::uint64_t current = cell;
        do {
            visited_.set(current);
            const std::uint64_t next = step(current, previous);
            previous = current;
            current = next;
        } while (current != cell);
    }

    // The passage beside `cell`, a corridor cell with two, that is not `previous`.
    std::uint64_t step(std::uint64_t cell, std::uint64_t previous) const {
        const auto x = static_cast<std::int64_t>(cell % columns_);
        const auto y = static_cast<std::int64_t>(cell / columns_);
        for (std::size_t d = 0; d < 4; ++d) {
            const std::int64_t nx = x + kStepX[d];
            const std::int64_t ny = y + kStepY[d];
            if (!passage(nx, ny))
                continue;
            const std::uint64_t next =
                index(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
            if (next != previous)
                return next;
        }
        return previous;
    }

    // Walks every corridor once from the nodes in order, telling `found` (when set) of
    // each edge, with its cells in `cells` when that is set.
    template <class Found>
    void walkAll(Found found, std::vector<std::uint64_t>* cells = nullptr) {
        nodeCells_.forEachSet([&](std::uint64_t node) {
            const auto x = static_cast<std::int64_t>(node % columns_);
            const auto y = static_cast<std::int64_t>(node / columns_);
            for (std::size_t d = 0; d < 4; ++d) {
                const std::int64_t nx = x + kStepX[d];
                const std::int64_t ny = y + kStepY[d];
                if (!passage(nx, ny))
                    continue;
                std::uint64_t current =
                    index(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
                if (cells != nullptr)
                    cells->clear();
                if (isNodeCell(current)) {
                    // Two nodes side by side: the edge is told from the first in order.
                    if constexpr (!std::is_same_v<Found, std::nullptr_t>) {
                        if (node < current)
                            found(Edge{node, current, 1, cells});
                    }
                    continue;
                }
                if (visited_[current])
                    continue;
                std::uint64_t previous = node;
                std::uint64_t length = 1;
                while (!isNodeCell(current)) {
                    visited_.set(current);
                    if (cells != nullptr)
                        cells->push_back(current);
                    const std::uint64_t next = step(current, previous);
                    previous = current;
                    current = next;
                    ++length;
                }
                if constexpr (!std::is_same_v<Found, std::nullptr_t>)
                    found(Edge{node, current, length, cells});
            }
            return true;
        });
    }

    std::uint32_t columns_;
    std::uint32_t rows_;
    CellBits passages_;
    CellBits visited_;
    // A node's id is the number of nodes before it in row order: its rank here.
    CellBits nodeCells_;
    // The nodes of kind "loop", in row order.
    std::vector<std::uint64_t> loopNodes_;
};

void appendCell(std::string& out, std::uint64_t cell, std::uint32_t columns) {
    out += '[';
    appendNumber(out, cell % columns);
    out += ", ";
    appendNumber(out, cell / columns);
    out += ']';
}

}  // namespace

std::optional<std::string> writeGraph(const RowSource& maze, const GraphStyle& style,
                                      const Metadata& metadata, ByteSink& sink,
                                      const RowProgress& progress) {
    Graph graph(maze, progress);
    const std::uint32_t columns = graph.columns();
    PieceWriter writer(sink);
    std::string& text = writer.text();
    text += "{\"columns\": ";
    appendNumber(text, maze.columns());
    text += ", \"rows\": ";
    appendNumber(text, maze.rows());
    text += ",\n\"settings\": {";
    for (std::size_t i = 0; i < metadata.size(); ++i) {
        text += i == 0 ? "" : ", ";
        appendJsonString(text, keptValue(metadata[i].first));
        text += ": ";
        appendJsonString(text, keptValue(metadata[i].second));
    }
    text += "},\n\"nodes\": [";
    std::uint64_t id = 0;
    std::optional<std::string> failure;
    graph.forEachNode([&](std::uint64_t cell) {
        text += id == 0 ? "\n{\"id\": " : ",\n{\"id\": ";
        appendNumber(text, id++);
        text += ", \"kind\": \"";
        text += graph.kind(cell);
        text += "\", \"cell\": ";
        appendCell(text, cell, columns);
        text += '}';
        failure = writer.flushWhenFull();
        return !failure;
    });
    if (failure)
        return failure;
    text += "],\n\"edges\": [";
    bool first = true;
    std::vector<std::uint64_t> cells;
    failure = graph.edges(style.cells ? &cells : nullptr, [&](const Graph::Edge& edge) {
        text += first ? "\n{\"from\": " : ",\n{\"from\": ";
        first = false;
        appendNumber(text, graph.nodeId(edge.from));
        text += ", \"to\": ";
        appendNumber(text, graph.nodeId(edge.to));
        text += ", \"length\": ";
        appendNumber(text, edge.length);
        if (edge.cells != nullptr) {
            text += ", \"cells\": [";
            for (std::size_t i = 0; i < edge.cells->size(); ++i) {
                if (i > 0)
                    text += ", ";
                appendCell(text, (*edge.cells)[i], columns);
            }
            text += ']';
        }
        text += '}';
        return writer.flushWhenFull();
    });
    if (failure)
        return failure;
    text += "]}\n";
    return writer.flush();
}

}  // namespace formats

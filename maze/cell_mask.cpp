#include "maze/cell_mask.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "maze/name_table.h"

namespace maze {
namespace {

constexpr NameTable<Shape, 3> kShapeNames{{"circle", "ring", "diamond"}};

// The largest s with s * s <= n.
std::uint64_t squareRootFloor(std::uint64_t n) {
    auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s * s > n)
        --s;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

// The cells x of a row of `columns` with |2x - (columns - 1)| <= reach, as a run; empty
// when none. Doubled coordinates keep the centre of an even side on a whole number.
CellRun runWithin(std::int64_t reach, std::uint32_t columns) {
    const std::int64_t last = std::int64_t{columns} - 1;
    const std::int64_t low = last - reach;   // 2x >= low
    const std::int64_t high = last + reach;  // 2x <= high
    const std::int64_t first = std::max<std::int64_t>(0, low <= 0 ? -((-low) / 2) : (low + 1) / 2);
    const std::int64_t end = std::min<std::int64_t>(last, high / 2) + 1;
    if (reach < 0 || first >= end)
        return {};
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

// Columns where all of `a` and `b` are inside, appended to `out`.
void intersect(std::span<const CellRun> a, std::span<const CellRun> b, std::vector<CellRun>& out) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t begin = std::max(a[i].begin, b[j].begin);
        const std::uint32_t end = std::min(a[i].end, b[j].end);
        if (begin < end)
            out.push_back({begin, end});
        if (a[i].end < b[j].end)
            ++i;
        else
            ++j;
    }
}

// Whether some run of `row` holds columns first .. last.
bool holds(std::span<const CellRun> row, std::int64_t first, std::int64_t last) {
    auto after = std::upper_bound(
        row.begin(), row.end(), first,
        [](std::int64_t x, const CellRun& r) { return x < std::int64_t{r.begin}; });
    return after != row.begin() && std::int64_t{std::prev(after)->end} > last;
}

}  // namespace

void MaskPicture::addRow(std::span<const CellRun> row) {
    runs.insert(runs.end(), row.begin(), row.end());
    rowStart.push_back(runs.size());
}

std::string_view shapeName(Shape shape) {
    return kShapeNames.nameOf(shape);
}

std::optional<Shape> shapeFromName(std::string_view name) {
    return kShapeNames.valueOf(name);
}

MaskPicture shapePicture(Shape shape, std::uint32_t columns, std::uint32_t rows) {
    // In doubled coordinates u = 2x - (columns - 1), v = 2y - (rows - 1) the figures'
    // half-axes are `columns` and `rows`. The ellipse: u^2 rows^2 + v^2 columns^2 <=
    // columns^2 rows^2; with sides up to 32768 every product stays below 2^63.
    const std::uint64_t c = columns;
    const std::uint64_t r = rows;
    const std::uint64_t whole = c * c * r * r;
    MaskPicture picture;
    picture.width = columns;
    picture.height = rows;
    std::vector<CellRun> row;
    for (std::uint32_t y = 0; y < rows; ++y) {
        row.clear();
        const std::int64_t v = std::int64_t{2} * y - (std::int64_t{rows} - 1);
        const std::uint64_t across = static_cast<std::uint64_t>(v * v) * c * c;
        if (shape == Shape::Diamond) {
            // |u| rows + |v| columns <= columns rows.
            const std::int64_t room =
                static_cast<std::int64_t>(c * r) - static_cast<std::int64_t>(c) * std::abs(v);
            const CellRun run =
                room < 0 ? CellRun{} : runWithin(room / static_cast<std::int64_t>(r), columns);
            if (run.begin < run.end)
                row.push_back(run);
        } else if (across <= whole) {
            const CellRun outer = runWithin(
                static_cast<std::int64_t>(squareRootFloor((whole - across) / (r * r))), columns);
            // The hole: u^2 rows^2 + v^2 columns^2 < columns^2 rows^2 / 4, as 4 (...) < whole.
            CellRun hole;
            if (shape == Shape::Ring && across < (whole + 3) / 4) {
                const std::uint64_t room = whole - 4 * across;  // > 4 u^2 r^2
                const std::uint64_t below =
                    (room + 4 * r * r - 1) / (4 * r * r) - 1;  // u^2 <= below
                hole = runWithin(static_cast<std::int64_t>(squareRootFloor(below)), columns);
            }
            if (hole.begin < hole.end) {
                if (outer.begin < hole.begin)
                    row.push_back({outer.begin, hole.begin});
                if (hole.end < outer.end)
                    row.push_back({hole.end, outer.end});
            } else if (outer.begin < outer.end) {
                row.push_back(outer);
            }
        }
        picture.addRow(row);
    }
    return picture;
}

CellMask::CellMask(const MaskPicture& picture, std::uint32_t columns, std::uint32_t rows)
    : columns_(columns) {
    // Each row of the picture is a pattern: its runs scaled to the columns. Cell x
    // samples pixel floor(x * width / columns), which lies in [b, e) exactly when
    // ceil(b * columns / width) <= x < ceil(e * columns / width).
    const std::uint64_t width = picture.width;
    auto scaled = [&](std::uint32_t pixel) {
        return static_cast<std::uint32_t>((std::uint64_t{pixel} * columns + width - 1) / width);
    };
    patternStart_.reserve(std::size_t{picture.height} + 1);
    patternStart_.push_back(0);
    for (std::uint32_t py = 0; py < picture.height; ++py) {
        for (const CellRun& run : picture.row(py)) {
            const CellRun cells{scaled(run.begin), scaled(run.end)};
            if (cells.begin >= cells.end)
                continue;
            // Shrinking may close the gap between two runs.
            if (!runs_.empty() && runs_.size() > patternStart_.back() &&
                runs_.back().end == cells.begin)
                runs_.back().end = cells.end;
            else
                runs_.push_back(cells);
        }
        patternStart_.push_back(runs_.size());
    }
    rowPattern_.resize(rows);
    for (std::uint32_t y = 0; y < rows; ++y)
        rowPattern_[y] = static_cast<std::uint32_t>(std::uint64_t{y} * picture.height / rows);
}

bool CellMask::inside(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= columns_ || y >= rows())
        return false;
    return holds(row(static_cast<std::uint32_t>(y)), x, x);
}

bool CellMask::interior(std::int64_t x, std::int64_t y) const {
    if (x < 1 || y < 1 || x + 1 >= columns_ || y + 1 >= rows())
        return false;
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
        if (!holds(row(static_cast<std::uint32_t>(y + dy)), x - 1, x + 1))
            return false;
    }
    return true;
}

void CellMask::interiorRuns(std::uint32_t y, std::vector<CellRun>& out) const {
    if (y == 0 || y + 1 >= rows())
        return;
    std::vector<CellRun> two;
    intersect(row(y - 1), row(y), two);
    const std::size_t first = out.size();
    intersect(two, row(y + 1), out);
    // A cell is interior when its left and right neighbours are inside too.
    std::size_t kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        if (out[i].end - out[i].begin >= 3)
            out[kept++] = {out[i].begin + 1, out[i].end - 1};
    }
    out.resize(kept);
}

std::optional<CellPosition> CellMask::firstInterior() const {
    std::vector<CellRun> runs;
    for (std::uint32_t y = 1; y + 1 < rows(); ++y) {
        interiorRuns(y, runs);
        if (!runs.empty())
            return CellPosition{runs.front().begin, y};
    }
    return std::nullopt;
}

std::vector<CellPosition> CellMask::pieceStarts(CellPosition first) const {
    // The interior runs of every row, joined into pieces where runs of neighbouring rows
    // share a column (a union-find over the runs).
    std::vector<CellRun> runs;
    std::vector<std::size_t> rowStart{0};
    for (std::uint32_t y = 0; y < rows(); ++y) {
        interiorRuns(y, runs);
        rowStart.push_back(runs.size());
    }
    std::vector<std::uint32_t> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&parent](std::uint32_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    for (std::uint32_t y = 1; y < rows(); ++y) {
        std::size_t i = rowStart[y - 1];
        std::size_t j = rowStart[y];
        while (i < rowStart[y] && j < rowStart[y + 1]) {
            if (std::max(runs[i].begin, runs[j].begin) < std::min(runs[i].end, runs[j].end)) {
                // The piece keeps the lower index, its first run in reading order.
                const std::uint32_t a = find(static_cast<std::uint32_t>(i));
                const std::uint32_t b = find(static_cast<std::uint32_t>(j));
                parent[std::max(a, b)] = std::min(a, b);
            }
            if (runs[i].end < runs[j].end)
                ++i;
            else
                ++j;
        }
    }
    std::uint32_t firstPiece = 0;
    for (std::size_t i = rowStart[first.y]; i < rowStart[first.y + 1]; ++i) {
        if (runs[i].begin <= first.x && first.x < runs[i].end)
            firstPiece = find(static_cast<std::uint32_t>(i));
    }
    std::vector<CellPosition> starts{first};
    for (std::uint32_t y = 0; y < rows(); ++y) {
        for (std::size_t i = rowStart[y]; i < rowStart[y + 1]; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            if (find(index) == index && index != firstPiece)
                starts.push_back({runs[i].begin, y});
        }
    }
    return starts;
}

}  // namespace maze

// The corridor-growing algorithm, written once for every kind of maze storage: the
// window's fixed 128 x 128 model and the command-line tool's large model run this
// same code. A storage supplies the grid, the list of active cells, the settings and
// the loop state under fixed names (see MazeModel for the reference storage); a
// painter is told about every cell as its state is set.
#pragma once

#include <cstdint>
#include <type_traits>

#include "maze/cell_painter.h"
#include "maze/direction.h"
#include "maze/reference_random.h"

namespace maze {

// Draws a direction number 0..3 and sets Direction from it.
template <class Model>
void ChooseDirection(Model& model, ReferenceRandom& random) {
    model.DirectionNo = random.direction();
    model.Direction = directionFromDraw(model.DirectionNo);
}

// The corridor test for one direction from cell (x, y): the bounds hold and the six
// cells of the two rows (or columns) ahead are all walls. The bounds guarantee that
// every cell read lies inside the area.
template <class Model>
bool corridorOpen(const Model& model, int x, int y, TDirection direction) {
    const int lastColumn = model.LastColumn;
    const int lastRow = model.LastRow;
    auto wall = [&](int cx, int cy) { return model.isWall(cx, cy); };
    switch (direction) {
        case TDirection::Up:
            return 0 < x && x < lastColumn && y > 1 &&  //
                   wall(x - 1, y - 2) && wall(x, y - 2) && wall(x + 1, y - 2) &&
                   wall(x - 1, y - 1) && wall(x, y - 1) && wall(x + 1, y - 1);
        case TDirection::Down:
            return 0 < x && x < lastColumn && y < lastRow - 1 &&  //
                   wall(x - 1, y + 2) && wall(x, y + 2) && wall(x + 1, y + 2) &&
                   wall(x - 1, y + 1) && wall(x, y + 1) && wall(x + 1, y + 1);
        case TDirection::Left:
            return 0 < y && y < lastRow && x > 1 &&  //
                   wall(x - 2, y - 1) && wall(x - 2, y) && wall(x - 2, y + 1) &&
                   wall(x - 1, y - 1) && wall(x - 1, y) && wall(x - 1, y + 1);
        case TDirection::Right:
            return 0 < y && y < lastRow && x < lastColumn - 1 &&  //
                   wall(x + 2, y - 1) && wall(x + 2, y) && wall(x + 2, y + 1) &&
                   wall(x + 1, y - 1) && wall(x + 1, y) && wall(x + 1, y + 1);
        case TDirection::None:
            break;
    }
    return false;
}

namespace detail {

// The four corridor tests of one current cell. The grid does not change between the
// attempts of a pass (a carve ends the pass), so each test is made at most once.
template <class Model>
class OpenDirections {
  public:
    OpenDirections(const Model& model, int x, int y) : model_(model), x_(x), y_(y) {}

    bool open(TDirection direction) {
        const auto bit = static_cast<unsigned>(1u << static_cast<unsigned>(direction));
        if (!(known_ & bit)) {
            known_ |= bit;
            if (corridorOpen(model_, x_, y_, direction))
                open_ |= bit;
        }
        return open_ & bit;
    }

    // True when no direction can carve.
    bool none() {
        for (auto d : {TDirection::Up, TDirection::Down, TDirection::Left, TDirection::Right}) {
            if (open(d))
                return false;
        }
        return true;
    }

  private:
    const Model& model_;
    int x_;
    int y_;
    unsigned known_ = 1u;  // None is known, and never open.
    unsigned open_ = 0u;
};

// The draws of attempt number `attemptNo` (after its increment) up to its direction.
template <class Model>
void drawAttemptDirection(Model& model, ReferenceRandom& random) {
    if (model.AttemptNo > 1) {
        ChooseDirection(model, random);
    } else {
        // The first attempt, or the one at which the counter wrapped to 0.
        model.PercentDraw = random.percent();
        if (model.PercentDraw > model.SameDirectionPercent)
            ChooseDirection(model, random);
    }
}

}  // namespace detail

// Steps of a run after its settings are in place: fill the area with walls, place the
// start cell (1, 1), then grow corridors until the list of active cells is empty.
//
// Preconditions: the settings are set and the area (0..LastColumn, 0..LastRow) fits
// the storage. `painter` gets PaintCell for every cell as its state is set; a
// CellPainter is told about every wall of the fill as well.
template <class Model, class Painter>
void growMaze(Model& model, ReferenceRandom& random, Painter& painter) {
    using Count = typename Model::Count;

    model.fillArea();
    if constexpr (std::is_base_of_v<CellPainter, Painter>) {
        for (int x = 0; x <= static_cast<int>(model.LastColumn); ++x) {
            for (int y = 0; y <= static_cast<int>(model.LastRow); ++y) {
                painter.PaintCell(x, y, CellColour::Wall);
            }
        }
    }

    model.clearList();
    model.appendCell(1, 1);
    model.setPassage(1, 1);
    painter.PaintCell(1, 1, CellColour::Passage);

    // A cell that can carve in no direction spends all its attempts; the plain
    // direction draws in the middle of them are skipped in one jump, since only the
    // last one decides the Direction that is left behind.
    const unsigned attempts = model.AttemptLimit == 0 ? 256u : model.AttemptLimit;
    const unsigned plainDraws = (attempts > 255u ? 255u : attempts) - 1u;
    const RandomJump skipPlainDraws = RandomJump::over(plainDraws == 0 ? 0 : plainDraws - 1u);

    while (model.CellCount != 0) {
        if (!model.RandomCurrentMode) {
            model.CurrentIndex = model.CellCount;
        } else {
            model.PercentDraw = random.percent();
            model.CurrentIndex = model.PercentDraw > model.ContinuePercent
                                     ? static_cast<Count>(random.listIndex(model.CellCount))
                                     : model.CellCount;
        }

        const auto cell = model.cellAt(model.CurrentIndex);
        const int x = cell.X;
        const int y = cell.Y;
        detail::OpenDirections<Model> directions(model, x, y);

        model.AttemptNo = 0;
        model.Carved = false;
        if (directions.none()) {
            model.AttemptNo = 1;
            detail::drawAttemptDirection(model, random);
            if (plainDraws > 0) {
                random.skip(skipPlainDraws);
                ChooseDirection(model, random);
                model.AttemptNo = static_cast<std::uint8_t>(plainDraws + 1u);
            }
            if (attempts == 256u) {
                model.AttemptNo = 0;
                detail::drawAttemptDirection(model, random);
            }
            model.RemoveCell();
            continue;
        }

        do {
            ++model.AttemptNo;
            detail::drawAttemptDirection(model, random);
            if (directions.open(model.Direction)) {
                int tx = x;
                int ty = y;
                switch (model.Direction) {
                    case TDirection::Up:
                        --ty;
                        break;
                    case TDirection::Down:
                        ++ty;
                        break;
                    case TDirection::Left:
                        --tx;
                        break;
                    case TDirection::Right:
                        ++tx;
                        break;
                    case TDirection::None:
                        break;
                }
                model.Carved = true;
                model.setPassage(tx, ty);
                model.appendCell(tx, ty);
                painter.PaintCell(tx, ty, CellColour::Passage);
            }
        } while (!model.Carved && model.AttemptNo != model.AttemptLimit);

        if (!model.Carved)
            model.RemoveCell();
    }
}

}  // namespace maze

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
#include "maze/walls_around.h"

namespace maze {

// Draws a direction number 0..3 and sets Direction from it.
template <class State>
void ChooseDirection(State& state, ReferenceRandom& random) {
    state.DirectionNo = random.direction();
    state.Direction = directionFromDraw(state.DirectionNo);
}

constexpr unsigned directionBit(TDirection direction) {
    return 1u << static_cast<unsigned>(direction);
}

// The corridor tests of cell (x, y) in all four directions, as a set of direction bits
// (directionBit). A direction is open when its bounds hold and its six cells ahead are
// walls. The bounds of a direction hold exactly when its six cells lie inside the area
// ("up" needs 0 < x < LastColumn and y > 1: columns x - 1 .. x + 1 and row y - 2
// inside), and wallsAround reads cells outside the area as passages, so testing the
// six cells tests the bounds as well. The grid does not change between the attempts of
// one current cell (a carve ends them), so a pass tests once.
template <class Model>
inline unsigned openDirections(const Model& model, int x, int y) {
    const WallsAround walls = model.wallsAround(x, y);
    // The six cells ahead are three columns (dx = -1..1) of two rows, or two columns
    // (dx = -2..-1 or 1..2) of three rows: the rows are and-ed, then the columns tested.
    const std::uint64_t middleThree = std::uint64_t{0b01110} << walls.offset;
    const std::uint64_t leftTwo = std::uint64_t{0b00011} << walls.offset;
    const std::uint64_t rightTwo = std::uint64_t{0b11000} << walls.offset;
    const std::uint64_t above = walls.rows[0] & walls.rows[1];
    const std::uint64_t below = walls.rows[3] & walls.rows[4];
    const std::uint64_t across = walls.rows[1] & walls.rows[2] & walls.rows[3];
    auto open = [](std::uint64_t rows, std::uint64_t columns, TDirection direction) {
        return (rows & columns) == columns ? directionBit(direction) : 0u;
    };
    return open(above, middleThree, TDirection::Up) | open(below, middleThree, TDirection::Down) |
           open(across, leftTwo, TDirection::Left) | open(across, rightTwo, TDirection::Right);
}

namespace detail {

struct LoopState {
    TDirection Direction;
    std::uint8_t DirectionNo;
    std::uint8_t AttemptNo;
    std::uint8_t PercentDraw;
    bool Carved;
    std::uint8_t SameDirectionPercent;
};

// The draws of attempt number AttemptNo (after its increment) up to its direction.
inline void drawAttemptDirection(LoopState& state, ReferenceRandom& random) {
    if (state.AttemptNo > 1) {
        ChooseDirection(state, random);
        return;
    }
    // The first attempt, or the one at which the counter wrapped to 0: a percentage
    // draw, and a direction draw only when it exceeds SameDirectionPercent. Both draws
    // are made ahead and the outcome picked without a branch, as it goes either way.
    ReferenceRandom afterPercent = random;
    const std::uint8_t percent = afterPercent.percent();
    ReferenceRandom afterDirection = afterPercent;
    const std::uint8_t directionNo = afterDirection.direction();
    const std::uint32_t redraw = 0u - (percent > state.SameDirectionPercent ? 1u : 0u);
    auto pick = [redraw](std::uint32_t ifRedrawn, std::uint32_t ifKept) {
        return (ifRedrawn & redraw) | (ifKept & ~redraw);
    };
    state.PercentDraw = percent;
    random = ReferenceRandom(pick(afterDirection.state(), afterPercent.state()));
    state.DirectionNo = static_cast<std::uint8_t>(pick(directionNo, state.DirectionNo));
    state.Direction =
        static_cast<TDirection>(pick(static_cast<std::uint32_t>(directionFromDraw(directionNo)),
                                     static_cast<std::uint32_t>(state.Direction)));
}

// The step to the target of a carve, by direction (None, up, down, left, right).
inline constexpr int kStepX[] = {0, 0, 0, -1, 1};
inline constexpr int kStepY[] = {0, -1, 1, 0, 0};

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

    // The loop state lives in locals while the run goes on and is stored in the model
    // when it ends: the model's byte-wide fields may alias any grid write, which would
    // force a reload of each of them after every carve.
    detail::LoopState state{model.Direction,   model.DirectionNo, model.AttemptNo,
                            model.PercentDraw, model.Carved,      model.SameDirectionPercent};
    ReferenceRandom draws = random;
    const std::uint8_t attemptLimit = model.AttemptLimit;
    const std::uint8_t continuePercent = model.ContinuePercent;
    const bool randomCurrentMode = model.RandomCurrentMode;

    // A cell that can carve in no direction spends all its attempts; the plain
    // direction draws in the middle of them are skipped in one jump, since only the
    // last one decides the Direction that is left behind.
    const unsigned attempts = attemptLimit == 0 ? 256u : attemptLimit;
    const unsigned plainDraws = (attempts > 255u ? 255u : attempts) - 1u;
    const RandomJump skipPlainDraws = RandomJump::over(plainDraws == 0 ? 0 : plainDraws - 1u);

    while (model.CellCount != 0) {
        if (!randomCurrentMode) {
            model.CurrentIndex = model.CellCount;
        } else {
            state.PercentDraw = draws.percent();
            model.CurrentIndex = state.PercentDraw > continuePercent
                                     ? static_cast<Count>(draws.listIndex(model.CellCount))
                                     : model.CellCount;
        }

        const auto cell = model.currentCell();
        const int x = static_cast<int>(cell.X);
        const int y = static_cast<int>(cell.Y);
        const unsigned open = openDirections(model, x, y);

        state.Carved = false;
        if (open == 0) {
            state.AttemptNo = 1;
            detail::drawAttemptDirection(state, draws);
            if (plainDraws > 0) {
                draws.skip(skipPlainDraws);
                ChooseDirection(state, draws);
                state.AttemptNo = static_cast<std::uint8_t>(plainDraws + 1u);
            }
            if (attempts == 256u) {
                state.AttemptNo = 0;
                detail::drawAttemptDirection(state, draws);
            }
            model.RemoveCell();
            continue;
        }

        state.AttemptNo = 0;
        do {
            ++state.AttemptNo;
            detail::drawAttemptDirection(state, draws);
            if (open & directionBit(state.Direction)) {
                const auto step = static_cast<std::size_t>(state.Direction);
                const int tx = x + detail::kStepX[step];
                const int ty = y + detail::kStepY[step];
                state.Carved = true;
                model.setPassage(tx, ty);
                model.appendCell(tx, ty);
                painter.PaintCell(tx, ty, CellColour::Passage);
            }
        } while (!state.Carved && state.AttemptNo != attemptLimit);

        if (!state.Carved)
            model.RemoveCell();
    }

    model.Direction = state.Direction;
    model.DirectionNo = state.DirectionNo;
    model.AttemptNo = state.AttemptNo;
    model.PercentDraw = state.PercentDraw;
    model.Carved = state.Carved;
    random = draws;
}

}  // namespace maze

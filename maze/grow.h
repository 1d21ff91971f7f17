// The corridor-growing algorithm, written once for every kind of maze storage: the
// window's fixed 128 x 128 model and the command-line tool's large model run this same
// code. What a storage and an observer must offer is stated as concepts below.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "maze/direction.h"
#include "maze/reference_random.h"
#include "maze/run_state.h"
#include "maze/settings.h"
#include "maze/walls_around.h"

namespace maze {

// Where a run keeps its grid and its list of active cells.
//
// The grid: fillArea(lastColumn, lastRow) makes columns 0..lastColumn and rows
// 0..lastRow the area and sets every cell of it to wall; setPassage(x, y) carves a
// cell; wallsAround(x, y) reads the 5 x 5 cells around a cell of the area (see
// walls_around.h), cells outside the area counting as passages.
//
// The list keeps insertion order: clearList() empties it, appendCell(x, y) adds a cell
// at the end, cellCount() tells how many there are, selectCell(k) returns entry k
// (1-based, 1 <= k <= cellCount()) as the current cell, and removeSelectedCell()
// removes the entry of the last selectCell, moving every later entry one place down.
// Count is the storage's width for the count and the indices.
template <class S>
concept MazeStorage = requires(S storage, const S& view, std::uint32_t last, int x, int y,
                               typename S::Count index) {
    storage.fillArea(last, last);
    storage.setPassage(x, y);
    { view.wallsAround(x, y) } -> std::same_as<WallsAround>;
    storage.clearList();
    storage.appendCell(x, y);
    { view.cellCount() } -> std::same_as<typename S::Count>;
    { storage.selectCell(index).x } -> std::convertible_to<std::uint32_t>;
    { storage.selectCell(index).y } -> std::convertible_to<std::uint32_t>;
    storage.removeSelectedCell();
};

// Told about the grid as a run changes it: onWallsFilled once the whole area is wall,
// then onPassage for the start cell and for every carved cell, at the moment each is set.
template <class O>
concept CellObserver = requires(O observer, std::uint32_t last, int x, int y) {
    observer.onWallsFilled(last, last);
    observer.onPassage(x, y);
};

// Ignores the grid's changes, for runs where only the finished grid matters.
struct NullObserver {
    void onWallsFilled(std::uint32_t, std::uint32_t) {}
    void onPassage(int, int) {}
};

// Draws a direction number 0..3 and sets the direction from it.
inline void chooseDirection(RunState& state, ReferenceRandom& random) {
    state.directionNo = random.direction();
    state.direction = directionFromDraw(state.directionNo);
}

constexpr unsigned directionBit(Direction direction) {
    return 1u << static_cast<unsigned>(direction);
}

// The corridor tests of cell (x, y) in all four directions, as a set of direction bits
// (directionBit). A direction is open when its bounds hold and its six cells ahead are
// walls. The bounds of a direction hold exactly when its six cells lie inside the area
// ("up" needs 0 < x < lastColumn and y > 1: columns x - 1 .. x + 1 and row y - 2
// inside), and wallsAround reads cells outside the area as passages, so testing the
// six cells tests the bounds as well. The grid does not change between the attempts of
// one current cell (a carve ends them), so a pass tests once.
// The open set for each combination of the ten cells the four tests look at ahead:
// index bits 0..2 the three cells of "up" (both rows wall), 3..5 those of "down",
// 6..7 the two columns of "left" (all three rows wall), 8..9 those of "right".
inline constexpr auto kOpenByCells = [] {
    std::array<std::uint8_t, 1024> table{};
    for (unsigned cells = 0; cells < 1024; ++cells) {
        unsigned open = 0;
        open |= (cells & 7u) == 7u ? directionBit(Direction::Up) : 0u;
        open |= (cells >> 3 & 7u) == 7u ? directionBit(Direction::Down) : 0u;
        open |= (cells >> 6 & 3u) == 3u ? directionBit(Direction::Left) : 0u;
        open |= (cells >> 8 & 3u) == 3u ? directionBit(Direction::Right) : 0u;
        table[cells] = static_cast<std::uint8_t>(open);
    }
    return table;
}();

template <class Storage>
inline unsigned openDirections(const Storage& storage, int x, int y) {
    const WallsAround walls = storage.wallsAround(x, y);
    // The six cells ahead are three columns (dx = -1..1) of two rows, or two columns
    // (dx = -2..-1 or 1..2) of three rows: the rows are and-ed, then the ten columns
    // that matter gathered into one index. A table rather than four tests, so that no
    // test becomes a branch and the gathering costs a few shifts.
    const unsigned above = static_cast<unsigned>((walls.rows[0] & walls.rows[1]) >> walls.offset);
    const unsigned below = static_cast<unsigned>((walls.rows[3] & walls.rows[4]) >> walls.offset);
    const unsigned across =
        static_cast<unsigned>((walls.rows[1] & walls.rows[2] & walls.rows[3]) >> walls.offset);
    const unsigned cells =
        (above >> 1 & 7u) | (below << 2 & 0x38u) | (across << 6 & 0xC0u) | (across << 5 & 0x300u);
    return kOpenByCells[cells];
}

// The draws of an attempt whose counter (after its increment) is state.attemptNo, up to
// its direction. Counters 2..255 draw a direction. Counter 1 (the first attempt) and 0
// (the 256th, where the counter wrapped) draw a percentage first and a direction only
// when it exceeds sameDirectionPercent; otherwise the direction goes on as it was.
inline void drawAttemptDirection(RunState& state, ReferenceRandom& random,
                                 std::uint8_t sameDirectionPercent) {
    if (state.attemptNo > 1) {
        chooseDirection(state, random);
        return;
    }
    // Both draws are made ahead and the outcome picked without a branch, since it goes
    // either way with the odds the user set.
    ReferenceRandom afterPercent = random;
    const std::uint8_t percent = afterPercent.percent();
    ReferenceRandom afterDirection = afterPercent;
    const std::uint8_t directionNo = afterDirection.direction();
    const std::uint32_t redraw = 0u - (percent > sameDirectionPercent ? 1u : 0u);
    auto pick = [redraw](std::uint32_t ifRedrawn, std::uint32_t ifKept) {
        return (ifRedrawn & redraw) | (ifKept & ~redraw);
    };
    state.percentDraw = percent;
    random = ReferenceRandom(pick(afterDirection.state(), afterPercent.state()));
    state.directionNo = static_cast<std::uint8_t>(pick(directionNo, state.directionNo));
    state.direction =
        static_cast<Direction>(pick(static_cast<std::uint32_t>(directionFromDraw(directionNo)),
                                    static_cast<std::uint32_t>(state.direction)));
}

// All the attempts of a dead cell (one whose tests fail in every direction) in O(1).
//
// Such a cell carves nothing whatever its attempts draw, so the attempts matter only
// for their draws. With n attempts (n = 256 for a limit of 0) they are: attempt 1, a
// percentage draw and maybe a direction draw; attempts 2..m with m = min(n, 255), one
// direction draw each; and for n = 256 the attempt at which the counter wraps to 0,
// handled like attempt 1. Each of the m - 1 plain direction draws is one step
// s -> a*s + c of the generator and only overwrites the direction, so with m > 1 the
// direction attempt 1 leaves is overwritten too: from the state after the percentage
// draw, the cell ends m - 1 steps on (direction kept) or m steps on (redrawn), and its
// direction is the top two bits of where it ends. One jump of either length gives that.
class DeadCellShortcut {
  public:
    explicit DeadCellShortcut(std::uint8_t attemptLimit)
        : attempts_(attemptLimit == 0 ? 256u : attemptLimit),
          plainDraws_((attempts_ > 255u ? 255u : attempts_) - 1u),
          ifKept_(RandomJump::over(plainDraws_)),
          ifRedrawn_(RandomJump::over(plainDraws_ + 1u)) {}

    // Leaves `state` and `random` exactly as the cell's attempts, made one by one, would.
    void spendAttempts(RunState& state, ReferenceRandom& random,
                       std::uint8_t sameDirectionPercent) const {
        state.carved = false;
        if (plainDraws_ == 0) {
            state.attemptNo = 1;
            drawAttemptDirection(state, random, sameDirectionPercent);
        } else {
            state.percentDraw = random.percent();
            const bool redrawn = state.percentDraw > sameDirectionPercent;
            random.skip(redrawn ? ifRedrawn_ : ifKept_);
            state.directionNo = static_cast<std::uint8_t>(random.state() >> 30);
            state.direction = directionFromDraw(state.directionNo);
            state.attemptNo = static_cast<std::uint8_t>(plainDraws_ + 1u);
        }
        if (attempts_ == 256u) {
            state.attemptNo = 0;
            drawAttemptDirection(state, random, sameDirectionPercent);
        }
    }

  private:
    unsigned attempts_;
    unsigned plainDraws_;
    RandomJump ifKept_;
    RandomJump ifRedrawn_;
};

// The corridors of one start cell on an area already filled: place the start cell
// (startX, startY), then grow corridors until the list of active cells is empty. Draws
// come from `random`, which is left after the last draw. Returns the state the growth
// ends with; `start` is the state it begins with. A shape in pieces grows each piece
// this way in turn, on the one filled area.
//
// Precondition: the area fits the storage and is filled; the start cell lies in it.
template <MazeStorage Storage, CellObserver Observer>
RunState growCorridors(Storage& storage, const GrowSettings& settings, ReferenceRandom& random,
                       Observer& observer, RunState start, int startX, int startY) {
    using Count = typename Storage::Count;
    // The steps to the target of a carve, by direction (None, up, down, left, right).
    static constexpr int kStepX[] = {0, 0, 0, -1, 1};
    static constexpr int kStepY[] = {0, -1, 1, 0, 0};

    storage.clearList();
    storage.appendCell(startX, startY);
    storage.setPassage(startX, startY);
    observer.onPassage(startX, startY);

    // Everything the loop reads lives in locals: the storages' byte-wide fields may alias
    // any grid write, which would force a reload of each of them after every carve.
    RunState state = start;
    ReferenceRandom draws = random;
    const std::uint8_t attemptLimit = settings.attemptLimit;
    const std::uint8_t continuePercent = settings.continuePercent;
    const std::uint8_t sameDirectionPercent = settings.sameDirectionPercent;
    const bool randomCurrentMode = settings.randomCurrentMode;
    const DeadCellShortcut deadCell(attemptLimit);

    for (Count count = storage.cellCount(); count != 0; count = storage.cellCount()) {
        Count index = count;
        if (randomCurrentMode) {
            state.percentDraw = draws.percent();
            if (state.percentDraw > continuePercent)
                index = static_cast<Count>(draws.listIndex(count));
        }
        const auto cell = storage.selectCell(index);
        const int x = static_cast<int>(cell.x);
        const int y = static_cast<int>(cell.y);
        const unsigned open = openDirections(storage, x, y);

        if (open == 0) {
            deadCell.spendAttempts(state, draws, sameDirectionPercent);
            storage.removeSelectedCell();
            continue;
        }

        state.carved = false;
        state.attemptNo = 0;
        do {
            ++state.attemptNo;
            drawAttemptDirection(state, draws, sameDirectionPercent);
            if (open & directionBit(state.direction)) {
                const auto step = static_cast<std::size_t>(state.direction);
                const int tx = x + kStepX[step];
                const int ty = y + kStepY[step];
                state.carved = true;
                storage.setPassage(tx, ty);
                storage.appendCell(tx, ty);
                observer.onPassage(tx, ty);
            }
        } while (!state.carved && state.attemptNo != attemptLimit);

        if (!state.carved)
            storage.removeSelectedCell();
    }

    random = draws;
    return state;
}

// One run after its settings are converted: fill the area with walls, place the start
// cell (1, 1), then grow corridors until the list of active cells is empty (see
// growCorridors). Draws come from `random`, which is left after the run's last draw.
// Returns the state the run ends with; `start` is the state the previous run ended with.
//
// Precondition: the area (0..lastColumn, 0..lastRow) fits the storage.
template <MazeStorage Storage, CellObserver Observer>
RunState growMaze(Storage& storage, const GrowSettings& settings, ReferenceRandom& random,
                  Observer& observer, RunState start) {
    storage.fillArea(settings.lastColumn, settings.lastRow);
    observer.onWallsFilled(settings.lastColumn, settings.lastRow);
    return growCorridors(storage, settings, random, observer, start, 1, 1);
}

}  // namespace maze

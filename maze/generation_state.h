#pragma once

#include <cstdint>

#include "maze/direction.h"

namespace maze {

// The settings and loop state of a run, the same for every storage but for the widths
// of coordinates and list counters: 8 and 16 bits in the window's model, 32 bits in the
// large one. The growing algorithm reads and writes them under these names.
template <class CoordType, class CountType>
struct GenerationState {
    using Coord = CoordType;
    using Count = CountType;

    // Entries in the list of active cells; a run ends when it reaches 0.
    Count CellCount = 0;
    // 1-based index of the current cell in the list.
    Count CurrentIndex = 0;

    // Survives from run to run: a run's first attempt may go on in the direction the
    // previous run drew last.
    TDirection Direction = TDirection::None;
    std::uint8_t DirectionNo = 0;
    std::uint8_t AttemptNo = 0;
    bool Carved = false;
    std::uint8_t PercentDraw = 0;

    // The area is columns 0..LastColumn and rows 0..LastRow.
    Coord LastColumn = 0;
    Coord LastRow = 0;
    std::uint8_t ContinuePercent = 0;
    std::uint8_t SameDirectionPercent = 0;
    // 0 means 256 attempts: the counter wraps before it can equal the limit.
    std::uint8_t AttemptLimit = 0;
    bool RandomCurrentMode = false;
};

}  // namespace maze

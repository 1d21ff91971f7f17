#pragma once

#include <cstdint>

#include "maze/direction.h"

namespace maze {

// What the growing loop keeps from draw to draw. A run starts from the state the
// previous run ended with: its first attempt may go on in the direction that run drew
// last. The other fields are rewritten before they are read; they are kept so that a
// run's end state tells everything its last draws did.
struct RunState {
    Direction direction = Direction::None;
    // The last direction draw, 0..3.
    std::uint8_t directionNo = 0;
    // Attempts of the current cell so far; 8 bits, so the 256th attempt counts 0.
    std::uint8_t attemptNo = 0;
    // The last percentage draw, 0..99, of either percentage decision.
    std::uint8_t percentDraw = 0;
    // Whether the current cell's last attempt carved.
    bool carved = false;

    friend bool operator==(const RunState&, const RunState&) = default;
};

}  // namespace maze

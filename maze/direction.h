#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "maze/library_export.h"

namespace maze {

// The corridor's current direction. `None` only before the first direction is ever
// drawn; a drawn number 0..3 maps to Up, Down, Left, Right in this order.
enum class Direction : std::uint8_t { None, Up, Down, Left, Right };

constexpr Direction directionFromDraw(std::uint8_t directionNo) {
    return static_cast<Direction>(directionNo + 1u);
}

// "none", "up", "down", "left", "right".
MAZEGEN_INTERNAL std::string_view directionName(Direction direction);

// The inverse of directionName; nullopt for any other text.
std::optional<Direction> directionFromName(std::string_view name);

}  // namespace maze

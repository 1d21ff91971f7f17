#include "maze/direction.h"

#include <array>

namespace maze {
namespace {
constexpr std::array<std::string_view, 5> kNames = {"none", "up", "down", "left", "right"};
}

std::string_view directionName(Direction direction) {
    return kNames[static_cast<std::size_t>(direction)];
}

std::optional<Direction> directionFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<Direction>(i);
    }
    return std::nullopt;
}

}  // namespace maze

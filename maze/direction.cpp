#include "maze/direction.h"

#include "maze/name_table.h"

namespace maze {
namespace {
constexpr NameTable<Direction, 5> kNames{{"none", "up", "down", "left", "right"}};
}

std::string_view directionName(Direction direction) {
    return kNames.nameOf(direction);
}

std::optional<Direction> directionFromName(std::string_view name) {
    return kNames.valueOf(name);
}

}  // namespace maze

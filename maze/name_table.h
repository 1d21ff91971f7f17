#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace maze {

// The names of an enum whose values run from 0 without gaps, indexed by value.
template <class Enum, std::size_t N>
struct NameTable {
    std::array<std::string_view, N> names;

    // Precondition: `value` is one of the enum's N values.
    constexpr std::string_view nameOf(Enum value) const {
        return names[static_cast<std::size_t>(value)];
    }
    // nullopt for a text that is none of the names.
    constexpr std::optional<Enum> valueOf(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == name)
                return static_cast<Enum>(i);
        }
        return std::nullopt;
    }
};

}  // namespace maze

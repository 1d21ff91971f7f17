// The reference random source: a 32-bit linear congruential generator whose three
// integer draws are exact formulas on its state, so a seed gives the same maze on
// every machine and in every later version. Never replace it with <random>.
#pragma once

#include <cstdint>

#include "maze/library_export.h"

namespace maze {

// Advances the state in one step over any number of plain draws. Built once for a
// count, applied in O(1) as often as needed.
struct RandomJump {
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;

    // The jump over `draws` steps of state := state * 134775813 + 1 (mod 2^32),
    // computed in O(log draws).
    static RandomJump over(std::uint64_t draws);
};

class ReferenceRandom {
  public:
    static constexpr std::uint32_t kMultiplier = 134775813u;

    explicit ReferenceRandom(std::uint32_t seed) : state_(seed) {}

    // The low 32 bits of the high-resolution clock, for runs that are not seeded.
    MAZEGEN_INTERNAL static std::uint32_t clockSeed();

    std::uint32_t state() const { return state_; }

    // Advances the state and returns it: R = result / 2^32.
    std::uint32_t next() {
        state_ = state_ * kMultiplier + 1u;
        return state_;
    }

    // Trunc(R * 100): 0..99.
    std::uint8_t percent() {
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(next()) * 100u) >> 32);
    }

    // Trunc(R * 4): 0..3.
    std::uint8_t direction() { return static_cast<std::uint8_t>(next() >> 30); }

    // Trunc(R * count + 1): 1..count. Precondition: count >= 1.
    std::uint32_t listIndex(std::uint32_t count) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next()) * count) >> 32) + 1u;
    }

    // Skips the draws that `jump` was built for, as if they had been made.
    void skip(const RandomJump& jump) { state_ = state_ * jump.multiplier + jump.increment; }

  private:
    std::uint32_t state_;
};

}  // namespace maze

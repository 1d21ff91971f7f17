/*
 * Folds many generator steps into one multiplier and increment, and takes a seed from the clock.
 */
#include "maze/reference_random.h"

#include <chrono>

namespace maze {

RandomJump RandomJump::over(std::uint64_t draws) {
    // Square-and-multiply on the affine map s -> a*s + c.
    RandomJump result;
    RandomJump step{ReferenceRandom::kMultiplier, 1u};
    while (draws != 0) {
        if (draws & 1u) {
            result = {result.multiplier * step.multiplier,
                      result.increment * step.multiplier + step.increment};
        }
        // Composing the step with itself doubles the draws it covers: for 5 draws (binary 101),
        // result takes in the steps of 1 and 4.
        step = {step.multiplier * step.multiplier,
                step.increment * step.multiplier + step.increment};
        draws >>= 1;
    }
    return result;
}

std::uint32_t ReferenceRandom::clockSeed() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}

}  // namespace maze

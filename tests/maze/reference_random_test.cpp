/*
 * Checks a pseudo-random generator against values worked out separately. A draw first advances the
 * 32-bit state and then scales the new state to its range, so the seed fixes the result. The tests
 * cover a table of seeds, the highest possible state, and a jump that replaces many single steps.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "maze/reference_random.h"

namespace maze {
namespace {

struct Draws {
    std::uint32_t seed;
    std::uint32_t advanced;
    std::uint8_t direction;
    std::uint8_t percent;
    std::uint32_t indexOf7;
    std::uint32_t indexOf16384;
};

// Worked out by hand from state := state * 134775813 + 1 (mod 2^32) and the three
// truncated draws: s >> 30, (s * 100) >> 32, ((s * n) >> 32) + 1.
constexpr Draws kDraws[] = {
    {0u, 1u, 0, 0, 1, 1},
    {1u, 134775814u, 0, 3, 1, 515},
    {305419896u, 3411775577u, 3, 79, 6, 13015},
    {4294967295u, 4160191484u, 3, 96, 7, 15870},
};

TEST(ReferenceRandom, EachDrawIsItsFormulaOnTheAdvancedState) {
    for (const auto& d : kDraws) {
        SCOPED_TRACE(d.seed);
        // A draw moves the state on, so each check starts a new generator from the seed. Seed 1
        // advances to 134775814; times 16384 and shifted right by 32 that is 514, and adding 1
        // gives 515.
        EXPECT_EQ(ReferenceRandom(d.seed).next(), d.advanced);
        EXPECT_EQ(ReferenceRandom(d.seed).direction(), d.direction);
        EXPECT_EQ(ReferenceRandom(d.seed).percent(), d.percent);
        EXPECT_EQ(ReferenceRandom(d.seed).listIndex(7), d.indexOf7);
        EXPECT_EQ(ReferenceRandom(d.seed).listIndex(16384), d.indexOf16384);
    }
}

TEST(ReferenceRandom, TheLargestStateGivesTheTopOfEveryRange) {
    // 1298181734 advances to 2^32 - 1, the R closest to 1.
    constexpr std::uint32_t kSeedOfTopState = 1298181734u;
    EXPECT_EQ(ReferenceRandom(kSeedOfTopState).next(), 0xFFFFFFFFu);
    EXPECT_EQ(ReferenceRandom(kSeedOfTopState).percent(), 99);
    EXPECT_EQ(ReferenceRandom(kSeedOfTopState).direction(), 3);
    for (std::uint32_t count : {1u, 2u, 65535u, 0xFFFFFFFFu}) {
        // (2^32 - 1) * count >> 32 is count - 1 for these counts, so the added 1 lands on count
        // and not past it.
        EXPECT_EQ(ReferenceRandom(kSeedOfTopState).listIndex(count), count);
    }
}

TEST(ReferenceRandom, JumpEqualsTheSameNumberOfSingleSteps) {
    for (std::uint64_t steps : {0ull, 1ull, 2ull, 7ull, 254ull, 1000ull, 12345678ull}) {
        SCOPED_TRACE(steps);
        ReferenceRandom stepped(2024);
        for (std::uint64_t i = 0; i < steps; ++i)
            stepped.next();
        ReferenceRandom jumped(2024);
        jumped.skip(RandomJump::over(steps));
        EXPECT_EQ(jumped.state(), stepped.state());
    }
    // The loop compares two paths through the same class; the literal pins the value itself.
    ReferenceRandom fromOne(1);
    fromOne.skip(RandomJump::over(1000));
    EXPECT_EQ(fromOne.state(), 2335506425u);
}

}  // namespace
}  // namespace maze

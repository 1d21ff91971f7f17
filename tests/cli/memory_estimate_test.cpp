// The memory a maze needs, as the message of a run that could not get it tells.
#include <gtest/gtest.h>

#include "cli/memory_estimate.h"

namespace cli::testing {
namespace {

// Worked by hand from the engine's structures: rows of (columns + 4) bits padded to 64,
// rows + 4 of them; for the list a quarter of a byte a cell in last mode, a thirty-second
// in random mode.
TEST(MemoryEstimate, CountsTheGridAndTheListAtItsLongest) {
    // 64 bits x 5 rows = 40 bytes; a quarter byte is no byte.
    EXPECT_EQ(estimatedMazeBytes(1, 1, false), 40u);
    // 128 bits x 7 rows = 112 bytes, and 300 / 32 = 9 for the list.
    EXPECT_EQ(estimatedMazeBytes(100, 3, true), 121u);
    // 32832 bits x 32772 rows = 134496288 bytes, and 256 MiB of list.
    EXPECT_EQ(estimatedMazeBytes(32768, 32768, false), 402931744u);
    // The same grid, and 32 MiB of list.
    EXPECT_EQ(estimatedMazeBytes(32768, 32768, true), 168050720u);
}

TEST(MemoryEstimate, InMebibytesIsRoundedAndNeverZero) {
    EXPECT_EQ(estimatedMazeMebibytes(32768, 32768, false), 384u);
    EXPECT_EQ(estimatedMazeMebibytes(32768, 32768, true), 160u);
    EXPECT_EQ(estimatedMazeMebibytes(1, 1, false), 1u);
    // 1088 bits x 1028 rows = 139808 bytes, and 256 KiB of list: 0.38 MiB.
    EXPECT_EQ(estimatedMazeMebibytes(1024, 1024, false), 1u);
}

}  // namespace
}  // namespace cli::testing

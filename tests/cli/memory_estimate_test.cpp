// The memory a maze needs, as the message of a run that could not get it tells.
#include <gtest/gtest.h>

#include "cli/memory_estimate.h"

namespace cli::testing {
namespace {

// Worked by hand from the engine's structures: rows of (columns + 4) bits padded to 64,
// rows + 4 of them; 4 bytes a cell for the list; in random mode cells / 8 + cells / 256
// for its index.
TEST(MemoryEstimate, CountsTheGridTheListAndTheIndex) {
    // 64 bits x 5 rows = 40 bytes, and one list entry.
    EXPECT_EQ(estimatedMazeBytes(1, 1, false), 44u);
    // 128 bits x 7 rows = 112 bytes, 1200 for the list, 37 + 1 for the index.
    EXPECT_EQ(estimatedMazeBytes(100, 3, true), 1350u);
    // 32832 bits x 32772 rows = 134496288 bytes, and 4 GiB of list.
    EXPECT_EQ(estimatedMazeBytes(32768, 32768, false), 4429463584u);
    // 128 MiB and 4 MiB more for the index.
    EXPECT_EQ(estimatedMazeBytes(32768, 32768, true), 4567875616u);
}

TEST(MemoryEstimate, InMebibytesIsRoundedAndNeverZero) {
    EXPECT_EQ(estimatedMazeMebibytes(32768, 32768, false), 4224u);
    EXPECT_EQ(estimatedMazeMebibytes(32768, 32768, true), 4356u);
    EXPECT_EQ(estimatedMazeMebibytes(1, 1, false), 1u);
    // 1088 bits x 1028 rows = 139808 bytes, and 4 MiB of list: 4.13 MiB.
    EXPECT_EQ(estimatedMazeMebibytes(1024, 1024, false), 4u);
}

}  // namespace
}  // namespace cli::testing

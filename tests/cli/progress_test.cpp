#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/progress.h"

namespace cli::testing {
namespace {

// The progress line is driven by a clock of the test's own, in seconds.
TEST(ProgressLine, StaysQuietForASecondThenRewritesOneLineAFewTimesASecond) {
    double now = 0.0;
    std::ostringstream err;
    ProgressLine progress(err, true, [&now] { return now; });
    progress.carved(1 << 20);
    now = 0.9;
    progress.carved(2 << 20);
    EXPECT_EQ(err.str(), "") << "a run under a second shows nothing";

    now = 1.5;
    progress.carved(3 << 20);
    now = 1.6;
    progress.carved(4 << 20);  // too soon after the last line
    now = 2.0;
    progress.wrote(50, 200);
    progress.done();
    EXPECT_EQ(err.str(),
              "\rmazegen-cli: 3145728 cells carved, 1.5 s\x1b[K"
              "\rmazegen-cli: writing, 25% of the rows, 2.0 s\x1b[K\n");
}

TEST(ProgressLine, WritesNothingWhenStandardErrorIsNoTerminal) {
    double now = 5.0;
    std::ostringstream err;
    ProgressLine progress(err, false, [&now] { return now; });
    progress.carved(1 << 20);
    progress.wrote(1, 2);
    progress.done();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace cli::testing

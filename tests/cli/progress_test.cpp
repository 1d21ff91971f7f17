#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/progress.h"

namespace cli::testing {
namespace {

// The progress line is driven by a clock of the test's own, in seconds.
TEST(ProgressLine, StaysQuietForASecondThenRewritesOneLineAFewTimesASecond) {
    double now = 0.0;
    MessageStream err;
    ProgressLine progress(err, true, [&now] { return now; });
    progress.growing(1 << 20);
    now = 0.9;
    progress.growing(2 << 20);
    EXPECT_EQ(err.text(), "") << "a run under a second shows nothing";

    now = 1.5;
    progress.growing(3 << 20);
    now = 1.6;
    progress.growing(4 << 20);  // too soon after the last line
    now = 2.0;
    progress.writing(0, 200);
    now = 3.0;
    progress.writing(50, 200);
    now = 3.1;
    progress.writing(190, 200);  // too soon
    now = 4.0;
    progress.writing(200, 200);
    progress.done();
    EXPECT_EQ(err.text(),
              "\rmazegen-cli: growing, 3145728 cells carved, 2.1 M/s, 1.5 s\x1b[K"
              "\rmazegen-cli: writing [----------]   0%, row 0 of 200, 2.0 s\x1b[K"
              "\rmazegen-cli: writing [##--------]  25%, row 50 of 200, 3.0 s, 3.0 s left\x1b[K"
              "\rmazegen-cli: writing [##########] 100%, row 200 of 200, 4.0 s\x1b[K\n");
}

// A page shows the progress its own way: the stream hands it each line and each flushed
// piece as it would write them, never a part of a line before its end or a flush.
TEST(MessageStream, HandsEachLineAndFlushedPieceToItsReceiver) {
    std::vector<std::string> received;
    MessageStream err([&received](std::string_view text) { received.emplace_back(text); });
    ProgressLine progress(err, true, [] { return 2.0; });
    progress.growing(5 << 20);
    err << "mazegen-cli: "
        << "not enough memory";
    EXPECT_EQ(received.size(), 1u) << "an open line is held back";
    err << '\n';
    err.flush();
    EXPECT_EQ(received, (std::vector<std::string>{
                            "\rmazegen-cli: growing, 5242880 cells carved, 2.6 M/s, 2.0 s\x1b[K",
                            "mazegen-cli: not enough memory\n"}));
}

TEST(ProgressLine, WritesNothingWhenStandardErrorIsNoTerminalOfItsOwn) {
    double now = 5.0;
    MessageStream err;
    ProgressLine progress(err, false, [&now] { return now; });
    progress.growing(1 << 20);
    progress.writing(1, 2);
    progress.done();
    EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace cli::testing

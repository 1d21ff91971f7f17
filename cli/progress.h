// How a long run is going, on one line of a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

namespace cli {

// Shows on `out` (standard error) what a run that has taken more than a second is
// doing: cells carved so far and the time taken while the maze grows (how many cells a
// maze will have is not known before it is done, so no percentage), then the share of
// rows written. The line is rewritten in place, at most a few times a second, and ended
// by done(). When `enabled` is false (standard error is not a terminal) it never writes.
class ProgressLine {
  public:
    // Seconds since the run started.
    using Clock = std::function<double()>;

    ProgressLine(std::ostream& out, bool enabled, Clock clock = steadyClock());

    void carved(std::uint64_t cells);
    void wrote(std::uint64_t rowsDone, std::uint64_t rows);
    // Ends the line, if one was shown.
    void done();

    static Clock steadyClock();

  private:
    // True when a line is due now.
    bool due();

    std::ostream& out_;
    bool enabled_;
    Clock clock_;
    double shownAt_ = -1.0;
    double now_ = 0.0;
};

}  // namespace cli

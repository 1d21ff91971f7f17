#include "cli/progress.h"

#include <chrono>
#include <cstdio>

namespace cli {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRefreshSeconds = 0.25;

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool enabled, Clock clock)
    : out_(out), enabled_(enabled), clock_(std::move(clock)) {}

ProgressLine::Clock ProgressLine::steadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

bool ProgressLine::due() {
    if (!enabled_)
        return false;
    now_ = clock_();
    if (now_ < kQuietSeconds || (shownAt_ >= 0.0 && now_ - shownAt_ < kRefreshSeconds))
        return false;
    shownAt_ = now_;
    return true;
}

void ProgressLine::carved(std::uint64_t cells) {
    if (!due())
        return;
    char line[96];
    std::snprintf(line, sizeof line, "\rmazegen-cli: %llu cells carved, %.1f s\x1b[K",
                  static_cast<unsigned long long>(cells), now_);
    out_ << line << std::flush;
}

void ProgressLine::wrote(std::uint64_t rowsDone, std::uint64_t rows) {
    if (!due())
        return;
    char line[96];
    std::snprintf(line, sizeof line, "\rmazegen-cli: writing, %llu%% of the rows, %.1f s\x1b[K",
                  static_cast<unsigned long long>(rows == 0 ? 100 : rowsDone * 100 / rows), now_);
    out_ << line << std::flush;
}

void ProgressLine::done() {
    if (shownAt_ >= 0.0)
        out_ << '\n' << std::flush;
    shownAt_ = -1.0;
}

}  // namespace cli

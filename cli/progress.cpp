#include "cli/progress.h"

#include <chrono>
#include <cstdio>

namespace cli {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRefreshSeconds = 0.25;
constexpr int kBarWidth = 10;

}  // namespace

ProgressLine::ProgressLine(MessageStream& out, bool enabled, Clock clock)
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

void ProgressLine::show(const char* line) {
    // Back to the start of the line, the new text, and the rest of the old one erased.
    out_ << '\r' << line << "\x1b[K";
    out_.flush();
}

void ProgressLine::growing(std::uint64_t carved) {
    if (!due())
        return;
    char line[96];
    std::snprintf(line, sizeof line, "mazegen-cli: growing, %llu cells carved, %.1f M/s, %.1f s",
                  static_cast<unsigned long long>(carved),
                  now_ > 0.0 ? static_cast<double>(carved) / now_ / 1e6 : 0.0, now_);
    show(line);
}

void ProgressLine::solving() {
    // Shown whenever a line has been shown already, however recently: the phase changes.
    if (!enabled_)
        return;
    now_ = clock_();
    if (now_ < kQuietSeconds)
        return;
    shownAt_ = now_;
    char line[64];
    std::snprintf(line, sizeof line, "mazegen-cli: solving, %.1f s", now_);
    show(line);
}

void ProgressLine::writing(std::uint64_t rowsDone, std::uint64_t rows) {
    if (enabled_ && writingSince_ < 0.0)
        writingSince_ = clock_();
    if (!due())
        return;
    const double share =
        rows == 0 ? 1.0 : static_cast<double>(rowsDone) / static_cast<double>(rows);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < static_cast<int>(share * kBarWidth) ? '#' : '-';
    bar[kBarWidth] = '\0';
    char left[32] = "";
    const double spent = now_ - writingSince_;
    if (rowsDone > 0 && rowsDone < rows && spent > 0.0)
        std::snprintf(left, sizeof left, ", %.1f s left", spent / share - spent);
    char line[128];
    std::snprintf(line, sizeof line, "mazegen-cli: writing [%s] %3d%%, row %llu of %llu, %.1f s%s",
                  bar, static_cast<int>(share * 100.0), static_cast<unsigned long long>(rowsDone),
                  static_cast<unsigned long long>(rows), now_, left);
    show(line);
}

void ProgressLine::done() {
    if (shownAt_ >= 0.0)
        out_ << '\n';
    shownAt_ = -1.0;
}

}  // namespace cli

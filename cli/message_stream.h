// Where the tool's messages go: standard error, or a string in tests.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "maze/library_export.h"

namespace cli {

// Text written with <<, a line at a time: each line, and whatever a flush() finds, goes
// out in one write(). It is no std::ostream on purpose: a stream needs the locale
// machinery, whose start-up alone costs a short run more than its maze.
class MAZEGEN_INTERNAL MessageStream {
  public:
    // Writes to descriptor `fd`; a failed write is dropped, as there is nowhere left to
    // tell of it.
    explicit MessageStream(int fd) : fd_(fd) {}
    // Keeps everything written, for text().
    MessageStream() = default;
    // Hands each line, and whatever a flush() finds, to `receiver` as it would be written
    // to a descriptor: for a caller that shows messages and progress its own way.
    using Receiver = std::function<void(std::string_view)>;
    explicit MessageStream(Receiver receiver) : receiver_(std::move(receiver)) {}
    ~MessageStream() { flush(); }
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    MessageStream& operator<<(std::string_view text);
    MessageStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    MessageStream& operator<<(const char* text) { return *this << std::string_view(text); }
    MessageStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) MessageStream& operator<<(
        Number number) {
        return *this << std::to_string(number);
    }

    // Writes what is held back: a line still open, such as a progress line.
    void flush();

    // Everything written, when keeping it.
    const std::string& text() const { return held_; }

  private:
    int fd_ = -1;
    Receiver receiver_;
    // Writing to a descriptor: the part of a line not written yet. Keeping: everything.
    std::string held_;
};

}  // namespace cli

#include "cli/message_stream.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

MessageStream& MessageStream::operator<<(std::string_view text) {
    held_.append(text);
    if ((fd_ >= 0 || receiver_) && text.find('\n') != std::string_view::npos)
        flush();
    return *this;
}

void MessageStream::flush() {
    if (receiver_) {
        if (!held_.empty())
            receiver_(held_);
        held_.clear();
        return;
    }
    if (fd_ < 0)
        return;
    std::string_view rest = held_;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    held_.clear();
}

}  // namespace cli

#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {
namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// Returns 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A descriptor the tool did not open, such as standard output: written, never closed.
class DescriptorSink final : public OutputSink {
  public:
    explicit DescriptorSink(int fd) : fd_(fd) {}

    std::optional<std::string> write(std::string_view bytes) override {
        if (const int error = writeAll(fd_, bytes); error != 0)
            return reason(error);
        return std::nullopt;
    }
    std::optional<std::string> finish() override { return std::nullopt; }

  private:
    int fd_;
};

// A device or a pipe, written in place.
class DeviceSink final : public OutputSink {
  public:
    explicit DeviceSink(int fd) : fd_(fd) {}
    ~DeviceSink() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::optional<std::string> write(std::string_view bytes) override {
        if (const int error = writeAll(fd_, bytes); error != 0)
            return reason(error);
        return std::nullopt;
    }
    std::optional<std::string> finish() override {
        const int result = ::close(fd_);
        fd_ = -1;
        if (result != 0)
            return reason(errno);
        return std::nullopt;
    }

  private:
    int fd_;
};

class ReplacingSink final : public OutputSink {
  public:
    ReplacingSink(int fd, std::string temporary, std::string target)
        : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~ReplacingSink() override { discard(); }

    std::optional<std::string> write(std::string_view bytes) override {
        if (const int error = writeAll(fd_, bytes); error != 0)
            return fail(error);
        return std::nullopt;
    }

    std::optional<std::string> finish() override {
        // Without fsync a crash soon after the rename could leave an empty file in place.
        if (::fsync(fd_) != 0)
            return fail(errno);
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0)
            return fail(errno);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            return fail(errno);
        temporary_.clear();
        return std::nullopt;
    }

  private:
    std::optional<std::string> fail(int error) {
        discard();
        return reason(error);
    }
    void discard() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

    int fd_;
    std::string temporary_;
    std::string target_;
};

}  // namespace

std::unique_ptr<OutputSink> descriptorSink(int fd) {
    return std::make_unique<DescriptorSink>(fd);
}

OpenedSink fileSink(const std::string& path) {
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return {nullptr, reason(errno)};
        return {std::make_unique<DeviceSink>(fd), {}};
    }

    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    // A name of our own rather than mkstemp, so that the umask sets a new file's
    // permissions as it would for any other program's output.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return {nullptr, reason(errno)};
    }
    auto sink = std::make_unique<ReplacingSink>(fd, temporary, path);
    if (exists && S_ISREG(target.st_mode) && ::fchmod(fd, target.st_mode & 07777) != 0) {
        const int error = errno;
        sink.reset();
        return {nullptr, reason(error)};
    }
    return {std::move(sink), {}};
}

}  // namespace cli

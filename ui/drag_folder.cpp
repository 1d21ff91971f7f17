#include "ui/drag_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ui {
namespace {

// The signals that end the window when the user, the terminal or the session asks, and
// those of a crash (Qt's X platform can crash when the display goes during a drag).
constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT,
                                       SIGBUS, SIGFPE, SIGILL,  SIGSEGV};

// A folder to remove at the other ends: its path, written before its descriptor is set;
// the descriptor is taken (exchanged for -1) by whoever removes it, so that a signal
// handler and the destructor never both do.
struct Slot {
    std::atomic<int> folder{-1};
    std::array<char, PATH_MAX> path{};
    // Set and read by the thread that makes and destroys the folders only.
    bool used = false;
};
std::array<Slot, 4> gSlots;
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Removes the files in the open folder `fd`, then the folder at `path`, and closes `fd`.
// Only system calls, so a signal handler may run it (getdents64 is the system call
// itself, without the allocations of readdir).
void removeFolder(int fd, const char* path) {
    alignas(struct dirent64) char buffer[4096];
    // A folder changed while it is read may skip entries: read it again while the last
    // pass removed something.
    for (int pass = 0; pass < 4; ++pass) {
        bool removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                removed = ::unlinkat(fd, name, 0) == 0 || removed;
            }
        }
        if (!removed)
            break;
    }
    ::unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
    ::close(fd);
}

void removeAll() {
    for (Slot& slot : gSlots) {
        const int fd = slot.folder.exchange(-1);
        if (fd >= 0)
            removeFolder(fd, slot.path.data());
    }
}

extern "C" void removeFoldersAndEnd(int signal) {
    removeAll();
    // The signal is blocked while the handler runs and arrives, with the default action,
    // as it returns (a crash with its core dump, as without the handler).
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

extern "C" void removeFoldersAtExit() {
    removeAll();
}

// The handlers are installed only while a folder exists, and a signal the program was
// started to ignore (nohup) stays ignored.
class Handlers {
  public:
    static void folderMade() {
        if (count_++ != 0)
            return;
        static const bool atExit = std::atexit(removeFoldersAtExit) == 0;
        (void)atExit;
        struct sigaction cleanup {};
        cleanup.sa_handler = removeFoldersAndEnd;
        sigemptyset(&cleanup.sa_mask);
        for (const int signal : kEndingSignals)
            sigaddset(&cleanup.sa_mask, signal);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[i], &cleanup, nullptr);
        }
    }
    static void folderGone() {
        if (--count_ != 0)
            return;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }

  private:
    static inline int count_ = 0;
    static inline std::array<struct sigaction, kEndingSignals.size()> previous_{};
};

// Records the folder at `path` for the other ends; its slot, or -1.
int record(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    for (std::size_t i = 0; i < gSlots.size(); ++i) {
        Slot& slot = gSlots[i];
        if (slot.used)
            continue;
        if (static_cast<std::size_t>(bytes.size()) >= slot.path.size())
            return -1;
        const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        std::memcpy(slot.path.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
        slot.path[static_cast<std::size_t>(bytes.size())] = '\0';
        slot.used = true;
        slot.folder.store(fd);
        Handlers::folderMade();
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

DragFolder::~DragFolder() {
    if (slot_ < 0)
        return;
    Slot& slot = gSlots[static_cast<std::size_t>(slot_)];
    const int fd = slot.folder.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    slot.used = false;
    Handlers::folderGone();
    // folder_ removes the folder and its files as it is destroyed.
}

std::optional<QString> DragFolder::filePath(const QString& name) {
    if (!folder_) {
        folder_.emplace();
        if (!folder_->isValid()) {
            folder_.reset();
            return std::nullopt;
        }
        slot_ = record(folder_->path());
    }
    return folder_->filePath(name);
}

QString DragFolder::path() const {
    return folder_ ? folder_->path() : QString();
}

}  // namespace ui

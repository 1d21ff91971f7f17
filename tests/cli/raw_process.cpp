/*
 * Forks the tool under test, collects what it writes, and takes stock of folders so a test can
 * compare them before and after. A StartedTool carries the child's pid and the read ends of both
 * pipes from startTool to finishTool, which closes the pipes and reaps the child, so each started
 * tool is to be finished once. The folder half rests on one recursive walk: folderEntries returns
 * its result, and removeEntries uses that same map as its list of what to delete. becomeInChild is
 * meant for startTool's inChild hook and reports failure through the exit status that finishTool
 * checks.
 */
#include "raw_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>

namespace cli::testing {

StartedTool startTool(const std::vector<std::string>& arguments,
                      const std::function<void()>& inChild) {
    // argv points into these strings, so `all` must stay alive and unchanged until execv. It is
    // built before the fork, which leaves the child less to do.
    std::vector<std::string> all{MAZEGEN_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    // Close-on-exec drops the original pipe ends when the tool starts; the dup2 copies on 1 and 2
    // do not inherit the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // As root, the child sees /dev read-only in a mount namespace of its own, so a
        // fault that replaced /dev/stdout (as older versions did) fails the test instead
        // of breaking the machine. Devices and terminals work on a read-only mount. Where
        // namespaces are not allowed (a container without CAP_SYS_ADMIN) it runs as is.
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("/dev", "/dev", nullptr, MS_BIND | MS_REC, nullptr) == 0)
            ::mount(nullptr, "/dev", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        // Status 125 stands for a failed setup and 127 for a failed execv; finishTool tells them
        // apart.
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0)
            ::_exit(125);
        // A blocked mask and ignored signals survive execv, so whatever the test runner set would
        // otherwise reach the tool. The loop also tries SIGKILL and SIGSTOP, where signal() just
        // fails.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        // Runs last so that it can override the descriptors and signals set above, and drop root
        // only after the mounts that need it.
        if (inChild)
            inChild();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(out[0]);
        ::close(err[0]);
        return {};
    }
    return {pid, out[0], err[0]};
}

RawRun finishTool(StartedTool tool) {
    RawRun run;
    if (tool.pid < 0)
        return run;
    pollfd fds[2] = {{tool.out, POLLIN, 0}, {tool.err, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    // Both pipes are polled together because a child blocked on a full error pipe would never
    // finish its output, and the reverse. End of file arrives only because startTool closed the
    // parent's write ends.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor and reports no events for it, so the other
                // pipe is read on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The tool may close its outputs before it exits, so this can still block; a signal that
    // interrupts the wait only repeats it.
    while (::waitpid(tool.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        EXPECT_NE(run.exitCode, 125) << "the child could not be set up";
        EXPECT_NE(run.exitCode, 127) << "the tool could not be started";
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

// GoogleTest calls this when a comparison of entries fails. The mode prints as four octal digits,
// such as 0644, and the numbers after it in decimal.
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << entry.kind << " mode " << std::oct << std::setw(4) << std::setfill('0') << entry.mode
        << std::dec << " owner " << entry.owner << ":" << entry.group << " links " << entry.links
        << " bytes " << ::testing::PrintToString(entry.bytes);
}

namespace {

// Depth-first walk in which `prefix` is empty or ends in a slash: file "b" in folder "a" is stored
// as "a/b". A folder that cannot be opened keeps its own entry, made by the caller, but adds none
// below it.
void collect(const std::string& folder, const std::string& prefix,
             std::map<std::string, Entry>& entries) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        // lstat describes a link itself, so the walk does not follow links out of the folder or
        // into a loop.
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        Entry entry;
        // Keeps the permission, setuid, setgid and sticky bits; the file type goes into `kind`.
        entry.mode = status.st_mode & 07777;
        entry.owner = status.st_uid;
        entry.group = status.st_gid;
        entry.links = status.st_nlink;
        if (S_ISREG(status.st_mode)) {
            entry.kind = "file";
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[65536];
            ssize_t got = 0;
            while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
                entry.bytes.append(buffer, static_cast<std::size_t>(got));
            if (fd >= 0)
                ::close(fd);
        } else if (S_ISLNK(status.st_mode)) {
            entry.kind = "link";
            char target[4096];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            // readlink writes no terminator, so its length is what bounds the target; a failure
            // (-1) becomes an empty one.
            entry.bytes.assign(target, static_cast<std::size_t>(std::max<ssize_t>(0, length)));
            entry.links = 0;
        } else if (S_ISDIR(status.st_mode)) {
            entry.kind = "folder";
            // On many filesystems a folder's link count changes with its subfolders, so zero keeps
            // it out of comparisons.
            entry.links = 0;
            collect(path, prefix + name + "/", entries);
        } else {
            entry.kind = "other";
        }
        entries[prefix + name] = entry;
    }
    ::closedir(dir);
}

}  // namespace

std::map<std::string, Entry> folderEntries(const std::string& folder) {
    std::map<std::string, Entry> entries;
    collect(folder, "", entries);
    return entries;
}

void removeEntries(const std::string& folder) {
    const auto entries = folderEntries(folder);
    for (const auto& [name, entry] : entries) {
        // Deleting from a folder needs write permission on it: one of mode 0500 can be listed but
        // not emptied. Parents sort first, so they are opened up before the folders inside them.
        if (entry.kind == "folder")
            ::chmod((folder + "/" + name).c_str(), 0700);
    }
    // A folder's entries sort after it, so they go first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string path = folder + "/" + entry->first;
        if (entry->second.kind == "folder")
            ::rmdir(path.c_str());
        else
            ::unlink(path.c_str());
    }
}

Unprivileged nobody() {
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    // Falls back to id 65534 when the system has no such name.
    return {user ? user->pw_uid : 65534, group ? group->gr_gid : 65534};
}

void becomeInChild(Unprivileged who) {
    // The user changes last, because giving up root also gives up the right to change groups.
    // Setting real, effective and saved ids together leaves none to switch back to.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(who.group, who.group, who.group) != 0 ||
        ::setresuid(who.user, who.user, who.user) != 0)
        ::_exit(125);
}

}  // namespace cli::testing

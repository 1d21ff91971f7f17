// The tool's standard streams when they are not plain pipes: closed, full, a pipe whose
// reader has gone, and terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "raw_process.h"

namespace cli::testing {
namespace {

const std::vector<std::string> kSmallRun = {"--seed", "4", "--length", "9", "--width", "7"};

std::function<void()> closing(int fd) {
    return [fd] { ::close(fd); };
}

std::function<void()> standardOutputTo(const char* path) {
    return [path] {
        const int fd = ::open(path, O_WRONLY);
        if (fd < 0 || ::dup2(fd, 1) < 0)
            ::_exit(125);
    };
}

// Whatever is asked for, output that cannot be written is status 1 with the reason, never
// a silent success.
TEST(StandardOutput, ThatCannotBeWrittenIsStatus1WithTheReason) {
    const std::string closed = "Bad file descriptor";
    const std::string full = "No space left on device";
    const struct {
        std::vector<std::string> arguments;
        std::function<void()> inChild;
        std::string message;
    } cases[] = {
        {kSmallRun, closing(1), "cannot write standard output: " + closed},
        {{"--help"}, closing(1), "cannot write standard output: " + closed},
        {{"--version"}, closing(1), "cannot write standard output: " + closed},
        {{"--help"}, standardOutputTo("/dev/full"), "cannot write standard output: " + full},
        {{"--version"}, standardOutputTo("/dev/full"), "cannot write standard output: " + full},
        // The slot of the closed descriptor holds /dev/null, which must not swallow the maze.
        {{"--seed", "4", "-o", "/dev/stdout"}, closing(1), "cannot write '/dev/stdout': " + closed},
        {{"--seed", "4", "-o", "/dev/fd/1"}, closing(1), "cannot write '/dev/fd/1': " + closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.message);
        const RawRun run = runRaw(c.arguments, c.inChild);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "mazegen-cli: " + c.message + "\n");
    }
}

// A file the tool opens never takes the place of a closed standard descriptor: the seed
// printed while standard error is closed must not end up in the maze's file.
TEST(StandardOutput, ClosedDescriptorsDoNotCatchTheToolsFiles) {
    const std::string maze = runRaw(kSmallRun).out;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("maze.txt").toStdString();
    for (const int closed : {0, 1, 2}) {
        SCOPED_TRACE(closed);
        const RawRun run =
            runRaw({"--length", "9", "--width", "7", "--output", path}, closing(closed));
        EXPECT_EQ(run.exitCode, 0);
        const std::string written = folderEntries(folder.path().toStdString())["maze.txt"].bytes;
        EXPECT_EQ(written.size(), maze.size()) << written;
        EXPECT_EQ(written.find("seed"), std::string::npos) << written;
    }
}

// Run in the child: standard output is a pipe that nobody reads any more.
void outputToAClosedPipe() {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0)
        ::_exit(125);
    ::close(ends[0]);
}

// A reader that stops early (| head) ends the tool quietly: by SIGPIPE as usual, or with
// status 1 and no message where SIGPIPE is ignored.
TEST(StandardOutput, WhoseReaderHasGoneEndsTheToolQuietly) {
    RawRun run = runRaw(kSmallRun, outputToAClosedPipe);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");

    run = runRaw(kSmallRun, [] {
        outputToAClosedPipe();
        ::signal(SIGPIPE, SIG_IGN);
    });
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
}

// A pseudo-terminal the test reads, opened before the child starts.
class Terminal {
  public:
    Terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            name_ = ::ptsname(master_);
    }
    ~Terminal() {
        if (master_ >= 0)
            ::close(master_);
    }
    bool valid() const { return !name_.empty(); }

    // Run in the child: `fds` show on this terminal.
    std::function<void()> show(std::vector<int> fds) const {
        return [name = name_.c_str(), fds] {
            const int terminal = ::open(name, O_RDWR | O_NOCTTY);
            if (terminal < 0)
                ::_exit(125);
            for (const int fd : fds) {
                if (::dup2(terminal, fd) < 0)
                    ::_exit(125);
            }
        };
    }

    // Everything shown until every writer has closed it.
    std::string readAll() const {
        std::string shown;
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(master_, buffer, sizeof buffer)) > 0)
            shown.append(buffer, static_cast<std::size_t>(got));
        return shown;
    }

  private:
    int master_ = -1;
    std::string name_;
};

// The maze is 2 MiB; the test reads nothing for a second and a half, so writing it takes
// longer than the second after which progress is due.
const std::vector<std::string> kSlowToRead = {"--seed", "4", "--length", "2048", "--width", "1024"};
constexpr auto kReaderPause = std::chrono::milliseconds(1500);

TEST(Progress, IsNotShownWhenOutputAndErrorAreTheSameTerminal) {
    Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    StartedTool tool = startTool(kSlowToRead, terminal.show({1, 2}));
    std::this_thread::sleep_for(kReaderPause);
    // The child's end closes when it exits, and the read then ends.
    const std::string shown = terminal.readAll();
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GT(shown.size(), 2048u * 1024u) << "the maze was not shown";
    EXPECT_EQ(shown.find("mazegen-cli"), std::string::npos) << "progress among the rows";
    EXPECT_EQ(shown.find("\x1b[K"), std::string::npos) << "progress among the rows";
}

TEST(Progress, IsShownOnATerminalOfItsOwn) {
    Terminal terminal;
    ASSERT_TRUE(terminal.valid());
    StartedTool tool = startTool(kSlowToRead, terminal.show({2}));
    std::this_thread::sleep_for(kReaderPause);
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.size(), 2049u * 1024u);
    const std::string shown = terminal.readAll();
    EXPECT_NE(shown.find("\rmazegen-cli: writing ["), std::string::npos) << shown;
}

}  // namespace
}  // namespace cli::testing

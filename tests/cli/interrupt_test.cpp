// Runs that do not end as planned: a signal while the maze grows or while it is written,
// and memory that cannot be had. None of them may leave a file behind or change the old
// output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "maze/large_maze.h"
#include "raw_process.h"

namespace cli::testing {
namespace {

const std::string kOld = "an older maze\n";

class CutShort : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
        folder_ = base_.path().toStdString();
        output_ = folder_ + "/maze.png";
        const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kOld.data(), kOld.size()), static_cast<ssize_t>(kOld.size()));
        ::close(fd);
        before_ = folderEntries(folder_);
    }

    bool hiddenFileExists() const {
        for (const auto& [name, entry] : folderEntries(folder_)) {
            if (name != "maze.png")
                return true;
        }
        return false;
    }

    QTemporaryDir base_;
    std::string folder_;
    std::string output_;
    std::map<std::string, Entry> before_;
};

std::string signalName(const ::testing::TestParamInfo<int>& info) {
    return sigabbrev_np(info.param);
}

// A picture of 65536 x 65536 pixels takes seconds to compress, so the signal arrives while
// the hidden file is being written; it is sent as soon as the file appears. The tool ends
// of the signal, as if it had no handler (a shell shows 128 + the signal's number).
TEST_P(CutShort, WhileWritingRemovesTheHiddenFileAndKeepsTheOldOutput) {
    StartedTool tool = startTool({"--seed", "1", "--length", "1024", "--width", "1024",
                                  "--cell-size", "64", "--output", output_});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hiddenFileExists() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hiddenFileExists()) << "the tool never began to write";
    ASSERT_EQ(::kill(tool.pid, GetParam()), 0);
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.signal, GetParam());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folderEntries(folder_), before_);
}

// The maze is grown before anything is opened for writing: a signal then finds nothing
// to remove, and nothing is left. The seed is printed just before the growing starts.
TEST_P(CutShort, WhileGrowingLeavesNothing) {
    StartedTool tool =
        startTool({"--length", "8192", "--width", "8192", "--mode", "random", "--output", output_});
    std::string err;
    char c = 0;
    while (err.find('\n') == std::string::npos && ::read(tool.err, &c, 1) == 1)
        err += c;
    ASSERT_TRUE(err.starts_with("seed: ")) << err;
    EXPECT_EQ(folderEntries(folder_), before_) << "a file was opened before the maze was grown";
    ASSERT_EQ(::kill(tool.pid, GetParam()), 0);
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.signal, GetParam());
    EXPECT_EQ(folderEntries(folder_), before_);
}

INSTANTIATE_TEST_SUITE_P(Signals, CutShort, ::testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);

// A signal the caller ignores (nohup, a background job of a script) stays ignored: the
// run goes on and replaces the file.
TEST_F(CutShort, IgnoredSignalStaysIgnored) {
    StartedTool tool = startTool({"--seed", "1", "--length", "256", "--width", "256", "--cell-size",
                                  "64", "--output", output_},
                                 [] { ::signal(SIGHUP, SIG_IGN); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hiddenFileExists() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::kill(tool.pid, SIGHUP), 0);
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    const auto after = folderEntries(folder_);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.at("maze.png").bytes.starts_with("\x89PNG"));
}

// Run in the child: at most `bytes` of `resource` (RLIMIT_AS, RLIMIT_FSIZE, ...). A file
// that would pass its size limit fails the write with EFBIG rather than ending the
// process, as SIGXFSZ is ignored.
std::function<void()> resourceLimit(int resource, rlim_t bytes) {
    return [resource, bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(resource, &limit) != 0)
            ::_exit(125);
    };
}

// A disk that fills while the file is written, stood in for by a limit on file size,
// which fails a write with EFBIG the way a full disk fails it with ENOSPC.
TEST_F(CutShort, OnAFullDiskIsAWriteFailureThatKeepsTheOldOutput) {
    for (const char* format : {"text", "png", "svg"}) {
        SCOPED_TRACE(format);
        const RawRun run = runRaw({"--seed", "1", "--length", "512", "--width", "512", "--format",
                                   format, "--output", output_},
                                  resourceLimit(RLIMIT_FSIZE, 4096));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "mazegen-cli: cannot write '" + output_ + "': File too large\n");
        EXPECT_EQ(folderEntries(folder_), before_);
    }
}

// The maze and its statistics are put in place together: a statistics file that cannot
// be written, whether found at once (a full device) or only as it is written (a disk
// that fills, stood in for by a file size limit the maze fits in and the statistics do
// not), keeps the old maze and the old statistics.
TEST_F(CutShort, StatisticsThatCannotBeWrittenKeepTheOldMazeAndStatistics) {
    const std::string statistics = folder_ + "/stats.json";
    const int fd = ::open(statistics.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "{}\n", 3), 3);
    ::close(fd);
    before_ = folderEntries(folder_);
    const struct {
        std::string statistics;
        const char* format;
        std::function<void()> inChild;
        std::string reason;
    } cases[] = {
        {"/dev/full", "text", {}, "No space left on device"},
        {"/dev/full", "png", {}, "No space left on device"},
        {"/dev/full", "svg", {}, "No space left on device"},
        // The 5 x 5 maze as text is 30 bytes, its statistics some 400.
        {statistics, "text", resourceLimit(RLIMIT_FSIZE, 256), "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statistics + " " + c.format);
        const RawRun run = runRaw({"--seed", "1", "--length", "5", "--width", "5", "--format",
                                   c.format, "--stats", c.statistics, "--output", output_},
                                  c.inChild);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "mazegen-cli: cannot write '" + c.statistics + "': " + c.reason + "\n");
        EXPECT_EQ(folderEntries(folder_), before_);
    }
    // Both written when both can be.
    const std::vector<std::string> small = {"--seed", "1", "--length", "5", "--width", "5"};
    const std::string maze = runRaw(small).out;
    std::vector<std::string> arguments = small;
    arguments.insert(arguments.end(),
                     {"--format", "text", "--stats", statistics, "--output", output_});
    const RawRun run = runRaw(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto after = folderEntries(folder_);
    EXPECT_EQ(std::count(maze.begin(), maze.end(), '\n'), 5);
    EXPECT_EQ(after.at("maze.png").bytes, maze);
    EXPECT_TRUE(after.at("stats.json").bytes.starts_with("{\"columns\": 5, \"rows\": 5,"))
        << after.at("stats.json").bytes;
}

// The output's folder is worked in through a descriptor: renamed while the picture is
// written, it still gets the whole picture under the output's name, and keeps no hidden
// file.
TEST(FolderRenamed, WhileWritingGetsTheOutputAndKeepsNoHiddenFile) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string folder = base.filePath("out").toStdString();
    const std::string moved = base.filePath("moved").toStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    auto hiddenFileExists = [&] {
        for (const auto& [name, entry] : folderEntries(folder)) {
            if (name.starts_with(".mazegen-"))
                return true;
        }
        return false;
    };
    StartedTool tool = startTool({"--seed", "1", "--length", "512", "--width", "512", "--cell-size",
                                  "32", "--output", folder + "/maze.png"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hiddenFileExists() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hiddenFileExists()) << "the tool never began to write";
    ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
    const RawRun run = finishTool(tool);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const auto after = folderEntries(moved);
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after.begin()->first, "maze.png");
    const std::string& png = after.begin()->second.bytes;
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(png.ends_with(std::string("IEND\xae\x42\x60\x82", 8))) << "cut short";
}

// 100 MiB is less than even the grid of a 32768 x 32768 maze (128 MiB). A PDF of a
// 4096 x 4096 maze with its answer does not fit in 100 MB of address space either (the
// program's libraries, the maze, the document the PDF library keeps and the threads that
// deflate it): its module must fail as the rest of the tool does, not end the process.
TEST_F(CutShort, WithoutEnoughMemorySaysHowMuchAndLeavesNothing) {
#ifdef MAZEGEN_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs far more address space";
#endif
    const struct {
        std::vector<std::string> arguments;
        rlim_t limit;
        const char* message;
    } cases[] = {
        {{"--size", "32768x32768", "--mode", "last"},
         100u << 20,
         "mazegen-cli: not enough memory for a 32768 x 32768 maze (about 390 MiB needed)\n"},
        {{"--size", "32768x32768", "--mode", "random"},
         100u << 20,
         "mazegen-cli: not enough memory for a 32768 x 32768 maze (about 177 MiB needed)\n"},
        {{"--size", "4096x4096", "--solution", "-f", "pdf"},
         100000u << 10,
         "mazegen-cli: not enough memory for a 4096 x 4096 maze (about 37 MiB needed)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"--seed", "1", "--output", output_};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RawRun run = runRaw(arguments, resourceLimit(RLIMIT_AS, c.limit));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(folderEntries(folder_), before_);
    }
}

// The maze takes address space as it uses memory, so a limit of twice what the run
// needs is enough: here twice the estimate, and the program's own 64 MiB (its code and
// libraries, mapped whether used or not). A list reserved for every cell up front needed
// four bytes a cell of address space, 256 MiB at this size.
TEST_F(CutShort, ALimitOfTwiceTheNeedIsEnough) {
#ifdef MAZEGEN_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs far more address space";
#endif
    for (const char* mode : {"last", "random"}) {
        SCOPED_TRACE(mode);
        const bool random = std::string(mode) == "random";
        const rlim_t limit =
            2 * (maze::LargeMaze::estimatedBytes(8192, 8192, random)) + (64u << 20);
        const RawRun run = runRaw({"--seed", "1", "--length", "8192", "--width", "8192", "--mode",
                                   mode, "--output", "/dev/null"},
                                  resourceLimit(RLIMIT_AS, limit));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

}  // namespace
}  // namespace cli::testing

// The folder that drags hand files out from is removed however the window ends: by the
// signals a terminal, a session or `kill` sends, by a crash, and by the exit() with
// which Qt ends a program whose X connection is lost. Each ending runs in a child process of its
// own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

#include "ui/drag_folder.h"

namespace ui::testing {
namespace {

struct Ending {
    const char* name;
    // 0: exit(1) without the destructors, as Qt's xcb platform does.
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* os) {
    *os << ending.name;
}

// In the child: makes a drag folder with two files, tells the parent where it is, and
// ends as `ending` says. Never returns.
[[noreturn]] void makeFolderAndEnd(int toParent, const Ending& ending) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    DragFolder folder;
    for (const char* name : {"maze-1.png", "maze-2.png"}) {
        const auto path = folder.filePath(QString::fromLatin1(name));
        QFile file(path.value_or(QString()));
        if (!path || !file.open(QIODevice::WriteOnly) || file.write("\x89PNG") != 4)
            ::_exit(125);
        file.close();
    }
    const QByteArray where = QFile::encodeName(folder.path());
    if (::write(toParent, where.constData(), static_cast<std::size_t>(where.size())) !=
        where.size())
        ::_exit(125);
    ::close(toParent);
    if (ending.signal == 0)
        std::exit(1);
    ::raise(ending.signal);
    ::_exit(126);  // the signal did not end the process
}

std::string endingName(const ::testing::TestParamInfo<Ending>& param) {
    return param.param.name;
}

class DragFolderEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(DragFolderEnding, RemovesTheFolderWithItsFiles) {
    const Ending& ending = GetParam();
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        makeFolderAndEnd(channel[1], ending);
    }
    ::close(channel[1]);
    std::string where;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        where.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    if (ending.signal == 0) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), ending.signal) << "not ended of its own signal";
    }
    ASSERT_FALSE(where.empty()) << "the child made no folder";
    EXPECT_FALSE(QDir(QFile::decodeName(where.c_str())).exists()) << where;
}

INSTANTIATE_TEST_SUITE_P(Endings, DragFolderEnding,
                         ::testing::Values(Ending{"SIGTERM", SIGTERM}, Ending{"SIGHUP", SIGHUP},
                                           Ending{"SIGINT", SIGINT}, Ending{"SIGQUIT", SIGQUIT},
                                           Ending{"CrashSIGSEGV", SIGSEGV},
                                           Ending{"AbortSIGABRT", SIGABRT},
                                           Ending{"LostDisplay", 0}),
                         endingName);

// The folder's own end removes it, and puts the signals back as they were.
TEST(DragFolder, IsRemovedWithItsFilesWhenDestroyedAndLeavesTheSignalsAsTheyWere) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    QString where;
    {
        DragFolder folder;
        EXPECT_EQ(folder.path(), QString());
        const auto path = folder.filePath(QStringLiteral("maze-7.png"));
        ASSERT_TRUE(path);
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        where = folder.path();
        EXPECT_EQ(*path, where + QStringLiteral("/maze-7.png"));
        EXPECT_TRUE(QDir(where).exists());
    }
    EXPECT_FALSE(QDir(where).exists());
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace ui::testing

// Every kind of path --output may name, and what each gets: the outcome, the message,
// and what the folder holds afterwards. Run as the invoking user and, when that is
// root, once more as "nobody", who has no override of permissions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "raw_process.h"

namespace cli::testing {
namespace {

const std::string kOld = "old contents\n";
// Not a user or group of the system: the owner of "someone else's" file.
constexpr unsigned kStranger = 4321;

// One entry a case makes before the run.
struct Made {
    std::string name;
    // "file" (bytes: its contents), "link" (bytes: its target), "folder" or "hardlink"
    // (bytes: the file it is another name of).
    std::string kind;
    std::string bytes;
    unsigned mode = 0644;
    // Owned by kStranger rather than by the user who runs the tool.
    bool stranger = false;
};

enum class After { Unchanged, Maze, OldThenMaze };

struct Outcome {
    int exitCode = 0;
    // After "cannot write '<output>': " when the run fails.
    std::string reason;
    After after = After::Unchanged;
    // The entry that gets the maze (made or new).
    std::string changed;
    // False: a replaced file belongs to the user who ran the tool, who may not give it
    // away.
    bool ownerKept = true;
};

Outcome replaced(std::string name) {
    return {0, "", After::Maze, std::move(name), true};
}

Outcome refused(std::string reason) {
    return {1, std::move(reason), After::Unchanged, "", true};
}

struct PathCase {
    std::string name;
    std::vector<Made> made;
    // As given to the tool, which runs in the case's folder.
    std::string output;
    // Empty: standard output is a pipe to the test. Otherwise a made file it is
    // redirected to, truncated as by '>', or appended to as by '>>' after a '+'.
    std::string standardOutput;
    Outcome asRoot;
    // For a user without root's override.
    Outcome asUser;
    // Its files need an owner that only root can give them.
    bool needsRoot = false;
};

void PrintTo(const PathCase& pathCase, std::ostream* os) {
    *os << pathCase.name;
}

enum class Runner { Invoker, Nobody };

using Param = std::tuple<PathCase, Runner>;

const std::string kHardLinks =
    "it has 2 hard links, and a new file would leave the others with the old contents; "
    "remove the other links or write elsewhere";

const std::string kStrangersLink =
    "it is another user's symbolic link in a sticky folder that anyone may write, which is "
    "not followed; remove the link or write elsewhere";

std::vector<PathCase> pathCases() {
    const Made oldFile{"out.txt", "file", kOld};
    return {
        {"File",
         {{"out.txt", "file", kOld, 0640}},
         "out.txt",
         "",
         replaced("out.txt"),
         replaced("out.txt")},
        {"LinkToFile",
         {{"target.txt", "file", kOld}, {"link.txt", "link", "target.txt"}},
         "link.txt",
         "",
         replaced("target.txt"),
         replaced("target.txt")},
        {"LinkToLinkToFile",
         {{"sub", "folder", "", 0755},
          {"sub/target.txt", "file", kOld},
          {"inner", "link", "sub/target.txt"},
          {"outer", "link", "inner"}},
         "outer",
         "",
         replaced("sub/target.txt"),
         replaced("sub/target.txt")},
        {"DanglingLink",
         {{"link.txt", "link", "new.txt"}},
         "link.txt",
         "",
         replaced("new.txt"),
         replaced("new.txt")},
        {"LinkToFolder",
         {{"folder", "folder", "", 0755},
          {"folder/kept.txt", "file", kOld},
          {"link", "link", "folder"}},
         "link",
         "",
         refused("Is a directory"),
         refused("Is a directory")},
        {"Folder",
         {{"folder", "folder", "", 0755}},
         "folder",
         "",
         refused("Is a directory"),
         refused("Is a directory")},
        {"NewNameEndingInSlash",
         {},
         "new.txt/",
         "",
         refused("Is a directory"),
         refused("Is a directory")},
        {"MissingParent",
         {},
         "missing/out.txt",
         "",
         refused("No such file or directory"),
         refused("No such file or directory")},
        {"FileAsParent",
         {oldFile},
         "out.txt/maze.txt",
         "",
         refused("Not a directory"),
         refused("Not a directory")},
        {"ReadOnlyFile",
         {{"out.txt", "file", kOld, 0444}},
         "out.txt",
         "",
         replaced("out.txt"),
         refused("Permission denied")},
        {"ReadOnlyFolder",
         {{"locked", "folder", "", 0555}, {"locked/out.txt", "file", kOld}},
         "locked/out.txt",
         "",
         replaced("locked/out.txt"),
         refused("Permission denied")},
        {"SomeoneElsesFile",
         {{"theirs.txt", "file", kOld, 0644, true}},
         "theirs.txt",
         "",
         replaced("theirs.txt"),
         refused("Permission denied"),
         true},
        {"SomeoneElsesFileOpenToAll",
         {{"theirs.txt", "file", kOld, 0666, true}},
         "theirs.txt",
         "",
         replaced("theirs.txt"),
         {0, "", After::Maze, "theirs.txt", false},
         true},
        {"SomeoneElsesFileInAStickyFolder",
         {{"shared", "folder", "", 01777, true}, {"shared/theirs.txt", "file", kOld, 0666, true}},
         "shared/theirs.txt",
         "",
         replaced("shared/theirs.txt"),
         refused("Operation not permitted"),
         true},
        // Another user's link in a shared folder, pointing at a private file of the user
        // who runs the tool: followed, it would give that user's file away.
        {"StrangersLinkInAStickyFolder",
         {{"private", "folder", "", 0700},
          {"private/secret.txt", "file", kOld, 0600},
          {"shared", "folder", "", 01777},
          {"shared/maze.txt", "link", "../private/secret.txt", 0777, true}},
         "shared/maze.txt",
         "",
         refused(kStrangersLink),
         refused(kStrangersLink),
         true},
        // The folder's owner may point its own names anywhere, as the kernel allows.
        {"FolderOwnersLinkInAStickyFolder",
         {{"target.txt", "file", kOld},
          {"shared", "folder", "", 01777, true},
          {"shared/maze.txt", "link", "../target.txt", 0777, true}},
         "shared/maze.txt",
         "",
         replaced("target.txt"),
         replaced("target.txt"),
         true},
        // A link of one's own in /tmp is followed.
        {"OwnLinkInAStickyFolder",
         {{"target.txt", "file", kOld},
          {"shared", "folder", "", 01777, true},
          {"shared/maze.txt", "link", "../target.txt"}},
         "shared/maze.txt",
         "",
         replaced("target.txt"),
         replaced("target.txt"),
         true},
        {"HardLinked",
         {{"a.txt", "file", kOld}, {"b.txt", "hardlink", "a.txt"}},
         "a.txt",
         "",
         refused(kHardLinks),
         refused(kHardLinks)},
        {"Name250Bytes",
         {},
         std::string(250, 'a'),
         "",
         replaced(std::string(250, 'a')),
         replaced(std::string(250, 'a'))},
        {"Name255Bytes",
         {{std::string(255, 'b'), "file", kOld}},
         std::string(255, 'b'),
         "",
         replaced(std::string(255, 'b')),
         replaced(std::string(255, 'b'))},
        {"NameNotUtf8",
         {},
         "\xff\xfe maze \x80.txt",
         "",
         replaced("\xff\xfe maze \x80.txt"),
         replaced("\xff\xfe maze \x80.txt")},
        {"DevStdoutRedirected",
         {{"redirect.txt", "file", ""}},
         "/dev/stdout",
         "redirect.txt",
         replaced("redirect.txt"),
         replaced("redirect.txt")},
        {"DevFdAppended",
         {{"log.txt", "file", kOld}},
         "/dev/fd/1",
         "+log.txt",
         {0, "", After::OldThenMaze, "log.txt"},
         {0, "", After::OldThenMaze, "log.txt"}},
        {"ProcSelfFd",
         {{"redirect.txt", "file", ""}},
         "/proc/self/fd/1",
         "redirect.txt",
         replaced("redirect.txt"),
         replaced("redirect.txt")},
        {"LinkToDevStdout",
         {{"redirect.txt", "file", ""}, {"out", "link", "/dev/stdout"}},
         "out",
         "redirect.txt",
         replaced("redirect.txt"),
         replaced("redirect.txt")},
    };
}

std::string paramName(const ::testing::TestParamInfo<Param>& info) {
    return std::get<0>(info.param).name +
           (std::get<1>(info.param) == Runner::Invoker ? "_AsInvoker" : "_AsNobody");
}

class OutputPath : public ::testing::TestWithParam<Param> {};

// The maze every successful case writes.
const std::vector<std::string> kSmallRun = {"--seed", "4", "--length", "9", "--width", "7"};
// A maze that takes a minute to grow: a case that fails must fail before growing it, and
// a limit of a few seconds of processor time ends the tool if it does not.
const std::vector<std::string> kLargeRun = {"--seed", "4", "--length", "32768", "--width", "32768"};
constexpr rlim_t kFailEarlySeconds = 3;

void create(const std::string& folder, const Made& made) {
    const std::string path = folder + "/" + made.name;
    if (made.kind == "file") {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::write(fd, made.bytes.data(), made.bytes.size()),
                  static_cast<ssize_t>(made.bytes.size()));
        ::close(fd);
    } else if (made.kind == "link") {
        ASSERT_EQ(::symlink(made.bytes.c_str(), path.c_str()), 0) << path;
    } else if (made.kind == "folder") {
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    } else {
        ASSERT_EQ(::link((folder + "/" + made.bytes).c_str(), path.c_str()), 0) << path;
    }
}

// After everything is made, so that a read-only folder can still be filled.
void setOwnerAndMode(const std::string& folder, const Made& made, Unprivileged user) {
    if (made.kind == "hardlink")
        return;
    const std::string path = folder + "/" + made.name;
    const uid_t owner = made.stranger ? kStranger : user.user;
    const gid_t group = made.stranger ? kStranger : user.group;
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
    }
    if (made.kind != "link") {
        ASSERT_EQ(::chmod(path.c_str(), made.mode), 0) << path;
    }
}

TEST_P(OutputPath, GetsItsOutcomeAndKeepsEverythingElse) {
    const auto& [pathCase, runner] = GetParam();
    const bool root = ::geteuid() == 0;
    if (runner == Runner::Nobody && !root)
        GTEST_SKIP() << "becoming nobody needs root";
    if (pathCase.needsRoot && !root)
        GTEST_SKIP() << "a file of another owner needs root to make";
    const Unprivileged who =
        runner == Runner::Nobody ? nobody() : Unprivileged{::geteuid(), ::getegid()};
    const Outcome& expected = who.user == 0 ? pathCase.asRoot : pathCase.asUser;

    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string folder = base.filePath("case").toStdString();
    ASSERT_EQ(::chmod(base.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    if (root) {
        ASSERT_EQ(::chown(folder.c_str(), who.user, who.group), 0);
    }
    for (const Made& made : pathCase.made)
        ASSERT_NO_FATAL_FAILURE(create(folder, made));
    for (auto made = pathCase.made.rbegin(); made != pathCase.made.rend(); ++made)
        ASSERT_NO_FATAL_FAILURE(setOwnerAndMode(folder, *made, who));
    const auto before = folderEntries(folder);

    const std::string maze = runRaw(kSmallRun).out;
    ASSERT_EQ(std::count(maze.begin(), maze.end(), '\n'), 7);

    std::vector<std::string> arguments = expected.exitCode == 0 ? kSmallRun : kLargeRun;
    arguments.insert(arguments.end(), {"--output", pathCase.output});
    const std::string redirect = pathCase.standardOutput;
    // clang 14 cannot capture a structured binding.
    const bool asNobody = runner == Runner::Nobody;
    const RawRun run = runRaw(arguments, [&] {
        if (asNobody)
            becomeInChild(who);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(125);
        ::umask(022);
        const rlimit cpu{kFailEarlySeconds, kFailEarlySeconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (!redirect.empty()) {
            const bool append = redirect.front() == '+';
            const int fd = ::open(append ? redirect.c_str() + 1 : redirect.c_str(),
                                  O_WRONLY | (append ? O_APPEND : O_TRUNC));
            if (fd < 0 || ::dup2(fd, 1) < 0)
                ::_exit(125);
        }
    });

    EXPECT_EQ(run.signal, 0) << "the tool was ended by a signal: not refused before the run?";
    EXPECT_EQ(run.exitCode, expected.exitCode);
    EXPECT_EQ(run.err, expected.exitCode == 0 ? std::string()
                                              : "mazegen-cli: cannot write '" + pathCase.output +
                                                    "': " + expected.reason + "\n");
    EXPECT_EQ(run.out, "");

    auto after = before;
    if (expected.after != After::Unchanged) {
        Entry& changed = after[expected.changed];
        if (changed.kind.empty())
            changed = {"file", "", 0644, who.user, who.group, 1};
        changed.bytes = expected.after == After::Maze ? maze : kOld + maze;
        if (!expected.ownerKept) {
            changed.owner = who.user;
            changed.group = who.group;
        }
    }
    EXPECT_EQ(folderEntries(folder), after);

    struct stat standardOutput {};
    ASSERT_EQ(::lstat("/dev/stdout", &standardOutput), 0);
    EXPECT_TRUE(S_ISLNK(standardOutput.st_mode)) << "/dev/stdout was replaced";
    removeEntries(folder);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputPath,
                         ::testing::Combine(::testing::ValuesIn(pathCases()),
                                            ::testing::Values(Runner::Invoker, Runner::Nobody)),
                         paramName);

}  // namespace
}  // namespace cli::testing

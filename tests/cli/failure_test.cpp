// How mazegen-cli fails: exit statuses, the exact messages, and that a failure leaves
// no file behind and no existing file changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tool_process.h"

namespace cli::testing {
namespace {

const std::string kTryHelp = "Try 'mazegen-cli --help' for more information.\n";

struct FailureCase {
    std::string name;
    QStringList arguments;
    std::string expectedErr;
};

void PrintTo(const FailureCase& failure, std::ostream* os) {
    *os << failure.name;
}

std::string caseName(const ::testing::TestParamInfo<FailureCase>& param) {
    return param.param.name;
}

// The settings texts fail exactly as in the window, with the option named: the first
// failing text in the order length, width, continue, same-direction, attempts.
class SettingsError : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SettingsError, PrintsTheMessageAndExitsWith2) {
    const ToolRun run = runTool(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(), "mazegen-cli: " + GetParam().expectedErr + kTryHelp);
    EXPECT_EQ(run.out.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsError,
    ::testing::Values(
        FailureCase{"Letters",
                    {"--length", "abc"},
                    "--length: 'abc' is not a valid integer value (1 to 32768 cells)\n"},
        FailureCase{"Empty",
                    {"--width", ""},
                    "--width: '' is not a valid integer value (1 to 32768 cells)\n"},
        FailureCase{"TrailingBlank",
                    {"--continue", "12 "},
                    "--continue: '12 ' is not a valid integer value (a percentage, 0 to 100)\n"},
        FailureCase{
            "BlankAfterSign",
            {"--same-direction=- 5"},
            "--same-direction: '- 5' is not a valid integer value (a percentage, 0 to 100)\n"},
        FailureCase{"DecimalPoint",
                    {"--attempts", "1.5"},
                    "--attempts: '1.5' is not a valid integer value (1 to 255, or 0 for 256)\n"},
        FailureCase{"PngAsWell",
                    {"--format", "png", "--attempts", "ten"},
                    "--attempts: 'ten' is not a valid integer value (1 to 255, or 0 for 256)\n"},
        FailureCase{"LengthBeforeWidth",
                    {"--width", "12a", "--length", "12b"},
                    "--length: '12b' is not a valid integer value (1 to 32768 cells)\n"},
        FailureCase{"WidthBeforeAttempts",
                    {"--attempts", "x", "--width", "0"},
                    "--width: '0' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"EvenInLastMode",
                    {"--mode", "last", "--continue", "half"},
                    "--continue: 'half' is not a valid integer value (a percentage, 0 to 100)\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Sizes, SettingsError,
    ::testing::Values(
        FailureCase{"Zero",
                    {"--length", "0"},
                    "--length: '0' is not a valid maze length: it must be 1 to 32768 cells\n"},
        FailureCase{"OneTooMany",
                    {"--length", "32769"},
                    "--length: '32769' is not a valid maze length: it must be 1 to 32768 cells\n"},
        FailureCase{"Negative",
                    {"--width", "-1"},
                    "--width: '-1' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"Hexadecimal",
                    {"--width=$8001"},
                    "--width: '$8001' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{
            "NotWrappedToFit",
            {"--width=$FFFFFFFF"},
            "--width: '$FFFFFFFF' is not a valid maze width: it must be 1 to 32768 cells\n"}),
    caseName);

// A usage error (the parser's messages are tested in command_line_test.cpp) goes to
// standard error with the line that says where help is, and nothing else happens.
TEST(UsageError, SaysWhatIsWrongAndWhereHelpIs) {
    const ToolRun run = runTool({"--lenght", "12"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(),
              "mazegen-cli: unrecognized option '--lenght'; did you mean --length?\n" + kTryHelp);
    EXPECT_EQ(run.out.toStdString(), "");
}

// Runs in the child: takes away root's power to write where the permissions forbid it,
// so a read-only folder is read-only for the tool even when the tests run as root.
// Outside root, prctl fails and nothing changes, as nothing needs to.
void withoutPermissionOverride() {
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
}

struct WriteFailureCase {
    std::string name;
    // Relative to the test's folder, which holds an existing file "file.txt", an
    // empty folder "folder" and a read-only folder "locked" with a file "old.txt".
    QString output;
    QString format;
    std::string reason;
};

void PrintTo(const WriteFailureCase& failure, std::ostream* os) {
    *os << failure.name;
}

std::string writeFailureName(const ::testing::TestParamInfo<WriteFailureCase>& param) {
    return param.param.name;
}

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QDir root(folder_.path());
        ASSERT_TRUE(root.mkdir("folder"));
        ASSERT_TRUE(root.mkdir("locked"));
        for (const QString name : {"file.txt", "locked/old.txt"}) {
            QFile file(root.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept as it was\n");
        }
        ASSERT_TRUE(
            QFile::setPermissions(root.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    }
    void TearDown() override {
        QFile::setPermissions(QDir(folder_.path()).filePath("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir folder_;
};

TEST_P(WriteFailure, NamesTheFileAndTheReasonAndLeavesEverythingAsItWas) {
    const WriteFailureCase& failure = GetParam();
    const QMap<QString, QByteArray> before = folderContents(folder_.path());
    const QString output = QDir(folder_.path()).filePath(failure.output);

    const ToolRun run = runTool({"--seed", "3", "--format", failure.format, "--output", output},
                                {withoutPermissionOverride, {}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              "mazegen-cli: cannot write '" + output.toStdString() + "': " + failure.reason + "\n");
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(folderContents(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailure,
    ::testing::Values(
        WriteFailureCase{"MissingFolder", "missing/maze.txt", "text", "No such file or directory"},
        WriteFailureCase{"FileAsFolder", "file.txt/maze.png", "png", "Not a directory"},
        WriteFailureCase{"ReadOnlyFolder", "locked/maze.png", "png", "Permission denied"},
        WriteFailureCase{"ReadOnlyFolderExistingFile", "locked/old.txt", "text",
                         "Permission denied"},
        WriteFailureCase{"Folder", "folder", "text", "Is a directory"}),
    writeFailureName);

TEST(WriteFailure, OfStandardOutputIsReported) {
    const ToolRun run = runTool({"--seed", "3"}, {{}, "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              "mazegen-cli: cannot write standard output: No space left on device\n");
}

TEST(SettingsError, WritesNothingAtAll) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("maze.png");
    writeOldFile(path, "an older picture");
    const QMap<QString, QByteArray> before = folderContents(folder.path());

    const ToolRun run = runTool({"--format", "png", "--output", path, "--length", "abc"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(),
              "mazegen-cli: --length: 'abc' is not a valid integer value (1 to 32768 cells)\n" +
                  kTryHelp);
    EXPECT_EQ(folderContents(folder.path()), before);
}

// Runs in the child: standard output becomes a terminal of its own.
void outputToATerminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        ::_exit(125);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::dup2(terminal, STDOUT_FILENO) < 0)
        ::_exit(125);
}

TEST(PictureToATerminal, IsRefusedBeforeTheRunWithAHint) {
    for (const QStringList& arguments :
         {QStringList{"--format", "png"}, QStringList{"-f", "png", "-o", "-", "--seed", "2"}}) {
        const ToolRun run = runTool(arguments, {outputToATerminal, {}});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.toStdString(),
                  "mazegen-cli: a picture is not written to a terminal; give a file with -o FILE "
                  "or redirect standard output\n");
    }
    // Text is what a terminal is for.
    EXPECT_EQ(
        runTool({"--seed", "2", "--length", "9", "--width", "9"}, {outputToATerminal, {}}).exitCode,
        0);
}

}  // namespace
}  // namespace cli::testing

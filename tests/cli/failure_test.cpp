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
    EXPECT_EQ(run.err.toStdString(), "mazegen-cli: " + GetParam().expectedErr);
    EXPECT_EQ(run.out.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsError,
    ::testing::Values(
        FailureCase{
            "Letters", {"--length", "abc"}, "--length: 'abc' is not a valid integer value\n"},
        FailureCase{"Empty", {"--width", ""}, "--width: '' is not a valid integer value\n"},
        FailureCase{"TrailingBlank",
                    {"--continue", "12 "},
                    "--continue: '12 ' is not a valid integer value\n"},
        FailureCase{"BlankAfterSign",
                    {"--same-direction=- 5"},
                    "--same-direction: '- 5' is not a valid integer value\n"},
        FailureCase{"DecimalPoint",
                    {"--attempts", "1.5"},
                    "--attempts: '1.5' is not a valid integer value\n"},
        FailureCase{"PngAsWell",
                    {"--format", "png", "--attempts", "ten"},
                    "--attempts: 'ten' is not a valid integer value\n"},
        FailureCase{"LengthBeforeWidth",
                    {"--width", "12a", "--length", "12b"},
                    "--length: '12b' is not a valid integer value\n"},
        FailureCase{"WidthBeforeAttempts",
                    {"--attempts", "x", "--width", "0"},
                    "--width: '0' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"EvenInLastMode",
                    {"--mode", "last", "--continue", "half"},
                    "--continue: 'half' is not a valid integer value\n"}),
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

// Everything the parser of the command line itself refuses, named as it was typed.
class UsageError : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UsageError, SaysWhatIsWrongAndWhereHelpIs) {
    const ToolRun run = runTool(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(), "mazegen-cli: " + GetParam().expectedErr + "\n" + kTryHelp);
    EXPECT_EQ(run.out.toStdString(), "");
}

const std::string kSeedRange = "is not a whole number from 0 to 4294967295";
const std::string kCellSizeRange = "is not a whole number from 1 to 64";

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(
        FailureCase{"UnknownOption", {"--colour", "red"}, "unrecognized option '--colour'"},
        FailureCase{"UnknownShortOption", {"-l", "12"}, "unrecognized option '-l'"},
        FailureCase{"Misspelt",
                    {"--lenght", "12"},
                    "unrecognized option '--lenght'; did you mean --length?"},
        FailureCase{"MisspeltWithValue",
                    {"--same-directoin=5"},
                    "unrecognized option '--same-directoin=5'; did you mean --same-direction?"},
        FailureCase{"Abbreviated",
                    {"--cell", "3"},
                    "unrecognized option '--cell'; did you mean "
                    "--cell-size?"},
        FailureCase{"FarFromAny", {"--size", "3"}, "unrecognized option '--size'"},
        FailureCase{
            "PositionalArgument", {"--seed", "1", "maze.txt"}, "unexpected argument 'maze.txt'"},
        FailureCase{"AfterDashes", {"--", "--seed"}, "unexpected argument '--seed'"},
        FailureCase{"MissingValue", {"--length"}, "option '--length' needs a value"},
        FailureCase{"MissingShortValue", {"-o"}, "option '--output' needs a value"},
        FailureCase{"Mode", {"--mode", "Random"}, "--mode: 'Random' is not last or random"},
        FailureCase{"Direction",
                    {"--direction", "north"},
                    "--direction: 'north' is not none, up, down, left or right, or its initial"},
        FailureCase{"Format", {"-f", "jpeg"}, "--format: 'jpeg' is not text, png, svg or pdf"},
        FailureCase{"SeedNegative", {"--seed=-1"}, "--seed: '-1' " + kSeedRange},
        FailureCase{"SeedTooLarge", {"-s", "4294967296"}, "--seed: '4294967296' " + kSeedRange},
        FailureCase{"SeedHexadecimal", {"--seed", "0x10"}, "--seed: '0x10' " + kSeedRange},
        FailureCase{"SeedEmpty", {"--seed="}, "--seed: '' " + kSeedRange},
        FailureCase{"OutputEmpty",
                    {"--output", ""},
                    "--output: '' is not a file name; use - for standard output"},
        FailureCase{"CellSizeZero", {"--cell-size", "0"}, "--cell-size: '0' " + kCellSizeRange},
        FailureCase{
            "CellSizeTooLarge", {"--cell-size", "65"}, "--cell-size: '65' " + kCellSizeRange},
        FailureCase{
            "CellSizeFraction", {"--cell-size", "2.5"}, "--cell-size: '2.5' " + kCellSizeRange}),
    caseName);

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
    EXPECT_EQ(run.err.toStdString(), "mazegen-cli: --length: 'abc' is not a valid integer value\n");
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

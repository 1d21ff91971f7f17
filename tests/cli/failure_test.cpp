// How mazegen-cli fails: exit statuses, the exact messages, and that a failure leaves
// no file behind and no existing file changed.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tool_process.h"

namespace cli::testing {
namespace {

const std::string kShortUsage =
    "Usage: mazegen-cli [--length TEXT] [--width TEXT] [--continue TEXT]\n"
    "                   [--same-direction TEXT] [--attempts TEXT] [--mode last|random]\n"
    "                   [--seed N] [--direction none|up|down|left|right]\n"
    "                   [--format text|png] [--output FILE] [--cell-size N]\n"
    "Try 'mazegen-cli --help' for more information.\n";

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

// The settings texts fail exactly as in the window: the engine's message alone, the
// first failing text in the order length, width, continue, same-direction, attempts.
class SettingsError : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SettingsError, PrintsTheMessageAndExitsWith2) {
    const ToolRun run = runTool(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(), GetParam().expectedErr);
    EXPECT_EQ(run.out.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsError,
    ::testing::Values(
        FailureCase{"Letters", {"--length", "abc"}, "'abc' is not a valid integer value\n"},
        FailureCase{"Empty", {"--width", ""}, "'' is not a valid integer value\n"},
        FailureCase{"TrailingBlank", {"--continue", "12 "}, "'12 ' is not a valid integer value\n"},
        FailureCase{
            "BlankAfterSign", {"--same-direction=- 5"}, "'- 5' is not a valid integer value\n"},
        FailureCase{"DecimalPoint", {"--attempts", "1.5"}, "'1.5' is not a valid integer value\n"},
        FailureCase{"PngAsWell",
                    {"--format", "png", "--attempts", "ten"},
                    "'ten' is not a valid integer value\n"},
        FailureCase{"LengthBeforeWidth",
                    {"--width", "0", "--length", "x"},
                    "'x' is not a valid integer value\n"},
        FailureCase{"WidthBeforeAttempts",
                    {"--attempts", "x", "--width", "0"},
                    "'0' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"EvenInLastMode",
                    {"--mode", "last", "--continue", "half"},
                    "'half' is not a valid integer value\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Sizes, SettingsError,
    ::testing::Values(
        FailureCase{"Zero",
                    {"--length", "0"},
                    "'0' is not a valid maze length: it must be 1 to 32768 cells\n"},
        FailureCase{"OneTooMany",
                    {"--length", "32769"},
                    "'32769' is not a valid maze length: it must be 1 to 32768 cells\n"},
        FailureCase{"Negative",
                    {"--width", "-1"},
                    "'-1' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"Hexadecimal",
                    {"--width=$8001"},
                    "'$8001' is not a valid maze width: it must be 1 to 32768 cells\n"},
        FailureCase{"NotWrappedToFit",
                    {"--width=$FFFFFFFF"},
                    "'$FFFFFFFF' is not a valid maze width: it must be 1 to 32768 cells\n"}),
    caseName);

// Everything the parser of the command line itself refuses.
class UsageError : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UsageError, PrintsWhatIsWrongAndTheShortUsage) {
    const ToolRun run = runTool(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.toStdString(), "mazegen-cli: " + GetParam().expectedErr + "\n" + kShortUsage);
    EXPECT_EQ(run.out.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(
        FailureCase{"UnknownOption", {"--colour", "red"}, "Unknown option 'colour'."},
        FailureCase{
            "PositionalArgument", {"--seed", "1", "maze.txt"}, "Unexpected argument 'maze.txt'."},
        FailureCase{"MissingValue", {"--length"}, "Missing value after '--length'."},
        FailureCase{"Mode",
                    {"--mode", "Random"},
                    "Invalid value 'Random' for --mode: expected last or random."},
        FailureCase{"Direction",
                    {"--direction", "north"},
                    "Invalid value 'north' for --direction: expected none, up, down, left or "
                    "right."},
        FailureCase{"Format",
                    {"--format", "jpeg"},
                    "Invalid value 'jpeg' for --format: expected text or png."},
        FailureCase{"SeedNegative",
                    {"--seed=-1"},
                    "Invalid value '-1' for --seed: expected a whole number from 0 to "
                    "4294967295."},
        FailureCase{"SeedTooLarge",
                    {"--seed", "4294967296"},
                    "Invalid value '4294967296' for --seed: expected a whole number from 0 to "
                    "4294967295."},
        FailureCase{"SeedHexadecimal",
                    {"--seed", "0x10"},
                    "Invalid value '0x10' for --seed: expected a whole number from 0 to "
                    "4294967295."},
        FailureCase{"SeedEmpty",
                    {"--seed", ""},
                    "Invalid value '' for --seed: expected a whole number from 0 to "
                    "4294967295."},
        FailureCase{"OutputEmpty",
                    {"--output", ""},
                    "Invalid value '' for --output: expected a file name, or - for standard "
                    "output."},
        FailureCase{"CellSizeZero",
                    {"--cell-size", "0"},
                    "Invalid value '0' for --cell-size: expected a whole number from 1 to 64."},
        FailureCase{"CellSizeTooLarge",
                    {"--cell-size", "65"},
                    "Invalid value '65' for --cell-size: expected a whole number from 1 to 64."},
        FailureCase{"CellSizeFraction",
                    {"--cell-size", "2.5"},
                    "Invalid value '2.5' for --cell-size: expected a whole number from 1 to "
                    "64."}),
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
    EXPECT_EQ(run.err.toStdString(), "'abc' is not a valid integer value\n");
    EXPECT_EQ(folderContents(folder.path()), before);
}

}  // namespace
}  // namespace cli::testing

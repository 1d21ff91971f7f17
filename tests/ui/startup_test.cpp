// The window program before it has a window: --help and --version answer without one,
// and without a display it says so in one line instead of aborting.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "mazegen_version.h"
#include "ui/startup.h"

namespace ui::testing {
namespace {

struct Outcome {
    int exitCode;
    QProcess::ExitStatus status;
    QByteArray out;
    QByteArray err;
};

// Runs the real program with no display of any kind to find.
Outcome runWithoutDisplay(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MAZEGEN_WINDOW), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(),
            process.readAllStandardError()};
}

TEST(Startup, WithoutADisplaySaysSoInOneLineAndExitsWith1) {
    const Outcome run = runWithoutDisplay({});
    EXPECT_EQ(run.status, QProcess::NormalExit) << "it must not abort";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), std::string(kNoDisplayMessage) + "\n");
    EXPECT_EQ(run.out.toStdString(), "");
}

TEST(Startup, HelpAndVersionAnswerWithoutOpeningAWindow) {
    for (const char* option : {"--version", "-V"}) {
        const Outcome run = runWithoutDisplay({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.toStdString(), "mazegen " MAZEGEN_VERSION "\n");
        EXPECT_EQ(run.err.toStdString(), "");
    }
    for (const char* option : {"--help", "-h"}) {
        const Outcome run = runWithoutDisplay({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith("Usage: mazegen [OPTION]...\n")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("-platform offscreen"));
        for (const QByteArray& line : run.out.split('\n'))
            EXPECT_LE(QString::fromUtf8(line).size(), 79) << line.toStdString();
    }
}

}  // namespace
}  // namespace ui::testing

#include "ui/startup.h"

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "mazegen_version.h"

namespace ui {
namespace {

const char* const kHelp =
    "Usage: mazegen [OPTION]...\n"
    "Shows the maze generator's window, \"Генератор лабиринта\": it grows random\n"
    "mazes of one-cell-wide corridors from the size in cells and three numbers that\n"
    "shape the corridors, and shows them as a picture, walls blue and passages\n"
    "white. The line at the bottom right tells how mazegen-cli makes the same maze\n"
    "again.\n"
    "\n"
    "Options:\n"
    "  -h, --help      Shows this help and exits.\n"
    "  -V, --version   Shows the program's version and exits.\n"
    "\n"
    "Any other option goes to Qt, for example -platform offscreen to run without a\n"
    "display, or -style NAME. The window reads no files and keeps nothing from one\n"
    "start to the next. For mazes as files, in scripts or far larger than the window\n"
    "shows, use mazegen-cli.\n";

struct Held {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString message;
};
std::vector<Held>* held = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplayMessage, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // Qt aborts after a fatal message; the cause here is the missing display, which
        // is no crash.
        ::_exit(1);
    }
    if (held != nullptr)
        held->push_back(
            {type, context.file, context.line, context.function, context.category, message});
}

}  // namespace

const char* const kNoDisplayMessage =
    "mazegen: no display to show the window on; run it on a desktop, or without one as "
    "'mazegen -platform offscreen' or in a virtual X server (Xvfb), as the README shows";

std::optional<std::string> startupAnswer(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2)
        return std::nullopt;
    const std::string& first = arguments[1];
    if (first == "--help" || first == "-h")
        return std::string(kHelp);
    if (first == "--version" || first == "-V")
        return std::string("mazegen " MAZEGEN_VERSION "\n");
    return std::nullopt;
}

StartupGuard::StartupGuard() {
    held = new std::vector<Held>;
    previous_ = qInstallMessageHandler(holdMessage);
}

StartupGuard::~StartupGuard() {
    release();
}

void StartupGuard::release() {
    if (released_)
        return;
    released_ = true;
    qInstallMessageHandler(previous_);
    std::vector<Held>* messages = held;
    held = nullptr;
    for (const Held& message : *messages) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.message);
    }
    delete messages;
}

}  // namespace ui

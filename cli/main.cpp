#include <unistd.h>

#include <QCoreApplication>
#include <iostream>

#include "cli/tool.h"

int main(int argc, char** argv) {
    // A core application only: the tool needs Qt's image writer, not a display.
    const QCoreApplication application(argc, argv);
    return cli::runTool(QCoreApplication::arguments(), std::cout, std::cerr,
                        ::isatty(STDERR_FILENO) == 1);
}

// mazegen-cli: the maze generator for scripts and large mazes.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/tool.h"

namespace {

// Whether standard error is a terminal that is not also standard output: progress lines
// would otherwise end up between the maze's rows.
bool errorIsOwnTerminal() {
    if (::isatty(STDERR_FILENO) != 1)
        return false;
    if (::isatty(STDOUT_FILENO) != 1)
        return true;
    struct stat out {};
    struct stat error {};
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &error) != 0)
        return false;
    return out.st_rdev != error.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    cli::Streams streams;
    streams.out = STDOUT_FILENO;
    streams.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    streams.errIsOwnTerminal = errorIsOwnTerminal();
    return cli::runTool(arguments, streams, std::cerr);
}

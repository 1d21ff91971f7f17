// mazegen: the maze generator's window.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
    if (const auto answer = ui::startupAnswer(std::vector<std::string>(argv, argv + argc))) {
        const bool written = std::fputs(answer->c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    ui::StartupGuard guard;
    ui::Application application(argc, argv);
    guard.release();
    ui::MainWindow window;
    window.show();
    return application.exec();
}

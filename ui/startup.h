// What the window program does before it has a window: answer --help and --version, and
// say plainly when there is no display to open a window on.
#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The text for `mazegen --help` (or -h) and `mazegen --version` (or -V), when the first
// argument after the program's name asks for one; nullopt otherwise, and every other
// argument is left to Qt (-platform, -style, ...).
std::optional<std::string> startupAnswer(const std::vector<std::string>& arguments);

// Guards the making of the application object, which ends the process when it finds no
// display to show the window on. While the guard lives, Qt's messages are held back;
// on Qt's fatal message the guard prints one line saying that a display is needed and
// how to run without one, and exits with status 1. release() (or the destructor) hands
// the held messages on to the usual output.
class StartupGuard {
  public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    void release();

  private:
    QtMessageHandler previous_;
    bool released_ = false;
};

// The line printed when no window can be opened.
extern const char* const kNoDisplayMessage;

}  // namespace ui

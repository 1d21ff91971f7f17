#include "ui/window_model.h"

namespace ui {
namespace {
// 144 KiB of fixed arrays, zero at start: constant-initialised, never allocated.
constinit maze::MazeModel model;
}  // namespace

maze::MazeModel& windowModel() {
    return model;
}

}  // namespace ui

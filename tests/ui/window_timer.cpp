// Times the real mazegen from outside, as a person sees it, on the X server named by
// DISPLAY (for scripts/measure-window.sh; not a test):
//   - launch: from starting the program to its first painted window on the screen;
//   - press: from sending a mouse click on Button1 to the finished maze on the screen,
//     for the first press after start-up and for later presses.
// The click is sent with the XTEST extension and the screen is read back with
// GetImage, polled continuously, so each figure is exact to a fraction of a millisecond.
//
//   window_timer MAZEGEN [LAUNCHES [PRESSES]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "support/window_layout.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace mazegen::testing;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "window_timer: %s\n", what);
    std::exit(1);
}

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

class Display {
  public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            die("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pidAtom_ = atom("_NET_WM_PID");
        auto xtest = owned(xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, 5, "XTEST"), nullptr));
        if (!xtest || !xtest->present)
            die("the X server has no XTEST extension");
    }
    ~Display() { xcb_disconnect(connection_); }

    // The mapped top-level window of process `pid`, or 0.
    xcb_window_t windowOf(pid_t pid) {
        auto tree =
            owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto property = owned(xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, children[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
                nullptr));
            if (!property || xcb_get_property_value_length(property.get()) != 4)
                continue;
            if (*static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) !=
                static_cast<std::uint32_t>(pid))
                continue;
            auto attributes = owned(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return children[i];
        }
        return 0;
    }

    // The pixels of a rectangle of `window` as shown, 32 bits each; empty on failure.
    std::vector<std::uint32_t> pixels(xcb_window_t window, int x, int y, int width, int height) {
        auto image = owned(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                          ~0u),
            nullptr));
        if (!image || image->depth != 24)
            return {};
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        std::vector<std::uint32_t> result(data, data + width * height);
        for (auto& pixel : result)
            pixel &= 0xffffffu;
        return result;
    }

    // A left click at (x, y) of `window`, through XTEST as from a real mouse. Returns
    // when the X server has taken the release.
    void click(xcb_window_t window, int x, int y) {
        auto where = owned(xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, window, root_, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr));
        if (!where)
            die("cannot find the window on the screen");
        fakeInput(XCB_MOTION_NOTIFY, 0, where->dst_x, where->dst_y);
        fakeInput(XCB_BUTTON_PRESS, 1, 0, 0);
        fakeInput(XCB_BUTTON_RELEASE, 1, 0, 0);
        sync();
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto reply = owned(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // XTEST FakeInput, written out since its client library is not among the build's
    // packages: the request is 36 bytes, and xcb fills in the opcodes and the length.
    void fakeInput(std::uint8_t type, std::uint8_t detail, std::int16_t rootX, std::int16_t rootY) {
        static xcb_extension_t xtest{"XTEST", 0};
        static const xcb_protocol_request_t request{1, &xtest, 2, 1};  // FakeInput, no reply
        std::array<std::uint8_t, 36> bytes{};
        bytes[4] = type;
        bytes[5] = detail;
        std::memcpy(&bytes[12], &root_, 4);
        std::memcpy(&bytes[24], &rootX, 2);
        std::memcpy(&bytes[26], &rootY, 2);
        iovec part{bytes.data(), bytes.size()};
        xcb_send_request(connection_, 0, &part, &request);
    }

    // A round trip: every request sent before it has been handled.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
};

struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    std::string summary() {
        std::sort(values.begin(), values.end());
        if (values.empty())
            return "none";
        char text[160];
        std::snprintf(text, sizeof text, "median %.1f ms, min %.1f, max %.1f (%zu runs)",
                      values[values.size() / 2], values.front(), values.back(), values.size());
        return text;
    }
};

// Polls `done` every 0.1 ms until it holds; dies after 10 s. The pause leaves the X
// server free for the program between two looks at the screen.
template <class Condition>
void waitFor(const char* what, Condition done) {
    const auto start = Clock::now();
    while (!done()) {
        if (millisecondsSince(start) > 10000)
            die(what);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        die("usage: window_timer MAZEGEN [LAUNCHES [PRESSES]]");
    const int launches = argc > 2 ? std::atoi(argv[2]) : 10;
    const int presses = argc > 3 ? std::atoi(argv[3]) : 10;
    constexpr std::uint32_t kBlue = 0x0000ffu;
    constexpr std::uint32_t kBlack = 0x000000u;
    // The top four rows of cells of the picture: they differ between any two mazes.
    constexpr int kStripX = kPictureOrigin.x, kStripY = kPictureOrigin.y;
    constexpr int kStripWidth = 512, kStripHeight = 16;

    Display display;
    Figures launch, firstPress, laterPress;
    for (int run = 0; run < launches; ++run) {
        char* arguments[] = {argv[1], nullptr};
        pid_t pid = 0;
        const auto started = Clock::now();
        // The program's own messages would only get in the way of the figures.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid, argv[1], &quiet, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
            die("cannot start the program");

        xcb_window_t window = 0;
        // Painted: the root behind is black, the window's face colour is not.
        waitFor("no painted window", [&] {
            if (window == 0)
                window = display.windowOf(pid);
            if (window == 0)
                return false;
            const auto corner = display.pixels(window, 4, 4, 1, 1);
            return !corner.empty() && corner[0] != kBlack;
        });
        launch.add(millisecondsSince(started));

        for (int press = 0; press < presses; ++press) {
            const auto before = display.pixels(window, kStripX, kStripY, kStripWidth, kStripHeight);
            const auto clicked = Clock::now();
            display.click(window, kGenerateButton.x, kGenerateButton.y);
            waitFor("no maze after a press", [&] {
                const auto now =
                    display.pixels(window, kStripX, kStripY, kStripWidth, kStripHeight);
                return !now.empty() && now[0] == kBlue && now != before;
            });
            (press == 0 ? firstPress : laterPress).add(millisecondsSince(clicked));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::printf("launch to first painted window:   %s\n", launch.summary().c_str());
    std::printf("first press to finished maze:     %s\n", firstPress.summary().c_str());
    std::printf("later presses to finished maze:   %s\n", laterPress.summary().c_str());
    return 0;
}

#include "tests/e2e/rig/weston.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/xvfb_server.h"

namespace tq::e2e {

namespace {

constexpr milliseconds WESTON_READY_BOUND{20000};
constexpr milliseconds WESTON_STOP_GRACE{2000};
constexpr milliseconds READY_POLL{20};

// Weston names its Xwayland display in its log once the display's socket is there; Xwayland
// itself starts at the first client.
std::string xwayland_display(const std::string& log) {
    static constexpr std::string_view LISTENING = "xserver listening on display :";
    const std::size_t at = log.find(LISTENING);
    if (at == std::string::npos) return {};
    const std::size_t number = at + LISTENING.size() - 1;  // from the colon
    const std::size_t end = log.find_first_not_of("0123456789", number + 1);
    if (end == number + 1 || end == std::string::npos) return {};  // the number not all there
    return log.substr(number, end - number);
}

}  // namespace

Weston::Weston(const std::string& outer_display, int width, int height) {
    // A folder of its own for its sockets, as a session's runtime folder would be.
    char pattern[] = "/tmp/tq-weston-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no folder for weston");
    runtime_dir_ = pattern;
    SpawnOptions options;
    // No screen lock after a while without input.
    options.argv = {
        "weston",        "--backend=x11-backend.so",         "--xwayland",
        "--idle-time=0", "--width=" + std::to_string(width), "--height=" + std::to_string(height)};
    options.env = environment_with("DISPLAY", outer_display);
    options.env = environment_with("XDG_RUNTIME_DIR", runtime_dir_, options.env);
    options.env = environment_with("WAYLAND_DISPLAY", std::nullopt, options.env);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    process_ = std::make_unique<ChildProcess>(options);
    if (!wait_until([&] { return !(display_name_ = xwayland_display(log_.text())).empty(); },
                    WESTON_READY_BOUND, READY_POLL) ||
        !wait_until([&] { return accepts_connections(display_name_); }, WESTON_READY_BOUND,
                    READY_POLL)) {
        throw std::runtime_error("weston's Xwayland did not come up: " + log_.text());
    }
}

Weston::~Weston() {
    process_->stop(SIGTERM, WESTON_STOP_GRACE);
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace tq::e2e

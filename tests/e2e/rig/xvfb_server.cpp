#include "tests/e2e/rig/xvfb_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds XVFB_READY_BOUND{15000};
constexpr milliseconds XVFB_STOP_GRACE{2000};
constexpr milliseconds CONNECT_POLL{20};

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe() {
        close(read_end);
        if (write_end >= 0) close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// Xvfb writes the display number and a newline once it accepts connections.
std::string read_display_number(int fd, milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string number;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return {};  // Xvfb ended without a display
        if (c == '\n') return number;
        number += c;
    }
}

bool accepts_connections(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, Root root) : width_(width), height_(height) {
    Pipe ready;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.argv = {"Xvfb", "-displayfd", std::to_string(ready.write_end), "-screen", "0", screen,
                    "-nolisten", "tcp",
                    // Without it the server resets whenever its last client leaves, and
                    // refuses connections while it does.
                    "-noreset"};
    if (root == Root::white) options.argv.push_back("-wr");
    options.env = environment_with("DISPLAY", std::nullopt);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    options.inherited_fd = ready.write_end;
    process_ = std::make_unique<ChildProcess>(options);
    close(ready.write_end);
    ready.write_end = -1;

    const std::string number = read_display_number(ready.read_end, XVFB_READY_BOUND);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not come up: " + log_.text());
    }
    display_name_ = ":" + number;
    if (!wait_until([this] { return accepts_connections(display_name_); }, XVFB_READY_BOUND,
                    CONNECT_POLL)) {
        throw std::runtime_error("Xvfb on " + display_name_ + " accepts no connections");
    }
}

XvfbServer::~XvfbServer() { process_->stop(SIGTERM, XVFB_STOP_GRACE); }

void XvfbServer::kill_now() { process_->stop(SIGKILL, std::chrono::milliseconds{0}); }

std::string unused_display_name() {
    // Neither a socket nor a lock file: no server has this display, and none is starting.
    for (int n = 900; n < 1000; ++n) {
        const std::string number = std::to_string(n);
        const std::string socket = std::string("/tmp/.X11-unix/X").append(number);
        const std::string lock = std::string("/tmp/.X").append(number).append("-lock");
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) {
            return std::string(":").append(number);
        }
    }
    throw std::runtime_error("no unused display number between 900 and 999");
}

}  // namespace tq::e2e

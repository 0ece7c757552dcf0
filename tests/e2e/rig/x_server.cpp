/*
 * Starts an X server as a child process and learns its display number over a pipe: the server gets
 * the write end through -displayfd, and the number read back becomes the display name. A probe is
 * then repeated until the display answers, by a full client connection or, for a server that
 * refuses clients, by a bare connect to its Unix socket. kill_now needs the process that start
 * makes, while the destructor also copes with none.
 */
#include "tests/e2e/rig/x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds SERVER_READY_BOUND{15000};
constexpr milliseconds SERVER_STOP_GRACE{2000};
constexpr milliseconds CONNECT_POLL{20};

// Owns both ends; a write_end of -1 marks one that was closed early, which the destructor then
// leaves alone.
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

// The server writes the display number and a newline once it accepts connections.
std::string read_display_number(int fd, milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string number;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd entry{fd, POLLIN, 0};
        // A timeout and an interrupting signal both go back to the deadline check, so neither
        // extends the bound.
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return {};  // the server ended without a display
        if (c == '\n') return number;
        number += c;
    }
}

// A server that refuses every client still accepts the socket connection itself.
bool listens(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name's colon is dropped: ":7" gives /tmp/.X11-unix/X7.
    const std::string path = "/tmp/.X11-unix/X" + name.substr(1);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

bool accepts_connections(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

void XServer::start(SpawnOptions options, bool refuses_clients) {
    const std::string program = options.argv.at(0);
    Pipe ready;
    options.argv.insert(options.argv.begin() + 1, {"-displayfd", std::to_string(ready.write_end)});
    options.env = environment_with("DISPLAY", std::nullopt);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    options.inherited_fd = ready.write_end;
    process_ = std::make_unique<ChildProcess>(options);
    // The parent's copy has to go: while it is open, a server that dies early causes no end of
    // file, and the read would last the whole 15 seconds.
    close(ready.write_end);
    ready.write_end = -1;

    const std::string number = read_display_number(ready.read_end, SERVER_READY_BOUND);
    if (number.empty()) throw std::runtime_error(program + " did not come up: " + log_.text());
    display_name_ = ":" + number;
    const auto serves = [this, refuses_clients] {
        return refuses_clients ? listens(display_name_) : accepts_connections(display_name_);
    };
    if (!wait_until(serves, SERVER_READY_BOUND, CONNECT_POLL)) {
        throw std::runtime_error(program + " on " + display_name_ + " accepts no connections");
    }
}

XServer::~XServer() {
    if (process_) process_->stop(SIGTERM, SERVER_STOP_GRACE);
}

void XServer::kill_now() { process_->stop(SIGKILL, std::chrono::milliseconds{0}); }

}  // namespace tq::e2e

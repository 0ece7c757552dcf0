/*
 * Starts an Xvfb child process and holds the caller until a client can reach it. The constructor
 * hands the child the write end of a pipe, reads the display number back from the other end, then
 * polls that display until it answers. Both waits are needed: the number gives the name to connect
 * to, and the poll shows that the name works. When clients are to be refused, a random cookie goes
 * into the authority file before the child starts, and the poll settles for a bare socket
 * connection. The child's output goes to a log, which supplies the error text if no number
 * arrives.
 */
#include "tests/e2e/rig/xvfb_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string_view>

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds XVFB_READY_BOUND{15000};
constexpr milliseconds XVFB_STOP_GRACE{2000};
constexpr milliseconds CONNECT_POLL{20};

// Owns both descriptors, so a throw in the constructor that uses it leaks neither. A write_end of
// -1 means the owner has already closed it, and the destructor then leaves it alone.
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
    // The deadline is fixed once, so a number that arrives byte by byte can't stretch the wait
    // beyond the bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string number;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd entry{fd, POLLIN, 0};
        // A timeout and an interrupted poll both go round again; the check on the time left is
        // what ends the loop.
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return {};  // Xvfb ended without a display
        if (c == '\n') return number;
        number += c;
    }
}

// One entry of an authority file as the server reads it with -auth: a random
// MIT-MAGIC-COOKIE-1 for any address and display.
void write_cookie(int fd) {
    constexpr unsigned FAMILY_WILD = 0xFFFF;
    constexpr std::string_view NAME = "MIT-MAGIC-COOKIE-1";
    constexpr std::size_t COOKIE_BYTES = 16;
    std::string entry;
    // Appends a field as a two-byte length, high byte first, followed by its bytes: the 18
    // characters of NAME are preceded by 0x00 0x12.
    const auto counted = [&entry](std::string_view field) {
        entry += static_cast<char>(field.size() >> 8);
        entry += static_cast<char>(field.size() & 0xFF);
        entry += field;
    };
    entry += static_cast<char>(FAMILY_WILD >> 8);
    entry += static_cast<char>(FAMILY_WILD & 0xFF);
    counted("");  // address
    counted("");  // display number
    counted(NAME);
    std::random_device random;
    std::string cookie;
    for (std::size_t i = 0; i < COOKIE_BYTES; ++i) cookie += static_cast<char>(random() & 0xFF);
    counted(cookie);
    if (write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
        throw std::runtime_error("cannot write the server's cookie");
    }
}

// A server that refuses every client still accepts the socket connection itself.
bool listens(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Drops the leading colon, so ":99" gives /tmp/.X11-unix/X99.
    const std::string path = "/tmp/.X11-unix/X" + name.substr(1);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// XOpenDisplay completes the X handshake, so success means that the server admitted a client,
// which a socket connection alone doesn't show.
bool accepts_connections(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, Root root, Access access)
    : width_(width), height_(height) {
    Pipe ready;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.argv = {"Xvfb", "-displayfd", std::to_string(ready.write_end), "-screen", "0", screen,
                    "-nolisten", "tcp",
                    // Without it the server resets whenever its last client leaves, and
                    // refuses connections while it does.
                    "-noreset"};
    if (root == Root::white) options.argv.push_back("-wr");
    if (access == Access::refused) {
        write_cookie(cookie_file_.fd());
        options.argv.insert(options.argv.end(), {"-auth", cookie_file_.path()});
    }
    options.env = environment_with("DISPLAY", std::nullopt);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    options.inherited_fd = ready.write_end;
    process_ = std::make_unique<ChildProcess>(options);
    // While this process holds a write end, the read can't see end-of-file, and an Xvfb that dies
    // early would cost the whole bound instead of failing at once.
    close(ready.write_end);
    // Keeps ~Pipe from closing the same number again, which by then could belong to another
    // descriptor.
    ready.write_end = -1;

    const std::string number = read_display_number(ready.read_end, XVFB_READY_BOUND);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not come up: " + log_.text());
    }
    display_name_ = ":" + number;
    const auto serves = [this, access] {
        return access == Access::refused ? listens(display_name_)
                                         : accepts_connections(display_name_);
    };
    // This wait has a bound of its own, so the two waits together can take up to 30 seconds.
    if (!wait_until(serves, XVFB_READY_BOUND, CONNECT_POLL)) {
        throw std::runtime_error("Xvfb on " + display_name_ + " accepts no connections");
    }
}

// This also runs after kill_now(), so stop() must accept a second call on the same process.
XvfbServer::~XvfbServer() { process_->stop(SIGTERM, XVFB_STOP_GRACE); }

void XvfbServer::kill_now() { process_->stop(SIGKILL, std::chrono::milliseconds{0}); }

// Reserves nothing: the name is free only as of the check. If 900 has either file, 901 is tried
// next, up to and including 999.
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

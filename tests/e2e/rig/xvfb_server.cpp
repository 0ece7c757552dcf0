#include "tests/e2e/rig/xvfb_server.h"

#include <unistd.h>

#include <random>
#include <stdexcept>
#include <string_view>

namespace tq::e2e {

namespace {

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

}  // namespace

XvfbServer::XvfbServer(int width, int height, Root root, Access access)
    : width_(width), height_(height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.argv = {"Xvfb", "-screen", "0", screen, "-nolisten", "tcp",
                    // Without it the server resets whenever its last client leaves, and
                    // refuses connections while it does.
                    "-noreset"};
    if (root == Root::white) options.argv.push_back("-wr");
    if (access == Access::refused) {
        write_cookie(cookie_file_.fd());
        options.argv.insert(options.argv.end(), {"-auth", cookie_file_.path()});
    }
    start(options, access == Access::refused);
}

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

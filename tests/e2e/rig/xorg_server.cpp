#include "tests/e2e/rig/xorg_server.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace tq::e2e {

namespace {

// The dummy driver refuses modes above its pixel clock; a slow refresh keeps a large screen
// within it.
constexpr double MOST_MHZ = 150.0;
constexpr double REFRESH_HZ = 60.0;

std::string modeline(int width, int height) {
    const int h_total = width + 160, v_total = height + 30;
    const double mhz =
        std::min(MOST_MHZ, h_total * static_cast<double>(v_total) * REFRESH_HZ / 1e6);
    std::ostringstream line;
    line << "    Modeline \"" << width << "x" << height << "\" " << mhz << " " << width << " "
         << width + 48 << " " << width + 80 << " " << h_total << " " << height << " " << height + 3
         << " " << height + 8 << " " << v_total << "\n";
    return line.str();
}

std::string config(int width, int height, int virtual_width, int virtual_height) {
    std::ostringstream text;
    text << "Section \"ServerFlags\"\n"
            // The virtual XTest devices are all a test needs; no real keyboard or mouse is
            // looked for.
            "    Option \"AutoAddDevices\" \"false\"\n"
            "    Option \"AutoEnableDevices\" \"false\"\n"
            "EndSection\n"
            "Section \"Device\"\n"
            "    Identifier \"dummy\"\n"
            "    Driver \"dummy\"\n"
            "    VideoRam 256000\n"
            "EndSection\n"
            "Section \"Monitor\"\n"
            "    Identifier \"monitor\"\n"
            "    HorizSync 5.0-1000.0\n"
            "    VertRefresh 5.0-200.0\n"
            // The short blanking of the mode below.
            "    Option \"ReducedBlanking\"\n"
         << modeline(width, height)
         << "EndSection\n"
            "Section \"Screen\"\n"
            "    Identifier \"screen\"\n"
            "    Device \"dummy\"\n"
            "    Monitor \"monitor\"\n"
            "    DefaultDepth 24\n"
            "    SubSection \"Display\"\n"
            "        Depth 24\n"
            "        Modes \""
         << width << "x" << height
         << "\"\n"
            "        Virtual "
         << virtual_width << " " << virtual_height
         << "\n"
            "    EndSubSection\n"
            "EndSection\n";
    return text.str();
}

}  // namespace

XorgServer::XorgServer(int width, int height, int virtual_width, int virtual_height) {
    const std::string text = config(width, height, virtual_width, virtual_height);
    if (write(config_.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write Xorg's configuration");
    }
    SpawnOptions options;
    // Its errors go to standard error as well, which the rig keeps; a log file of its own it
    // would rename and leave behind.
    options.argv = {"Xorg", "-config", config_.path(), "-logfile", "/dev/null",
                    // Without it the server resets whenever its last client leaves.
                    "-noreset", "-nolisten", "tcp",
                    // It takes no console and leaves the virtual terminals alone.
                    "-novtswitch", "-sharevts"};
    start(options, false);
}

}  // namespace tq::e2e

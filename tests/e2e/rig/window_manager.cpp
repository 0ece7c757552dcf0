#include "tests/e2e/rig/window_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/e2e/rig/wait.h"

// Xlib last: its macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tq::e2e {

namespace {

constexpr milliseconds MANAGER_READY_BOUND{15000};
constexpr milliseconds MANAGER_STOP_GRACE{2000};
constexpr milliseconds READY_POLL{20};

// A manager announces itself on the root window as the EWMH asks; one that composites owns
// the screen's compositing selection as well.
bool managed(const std::string& display_name, bool compositing) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                       &format, &items, &bytes_after, &data);
    if (data != nullptr) XFree(data);
    const bool composited =
        XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
    XCloseDisplay(display);
    return items == 1 && (composited || !compositing);
}

}  // namespace

WindowManager::WindowManager(const std::string& display_name, ManagerKind kind) {
    SpawnOptions options;
    options.env = environment_with("DISPLAY", display_name);
    if (kind == ManagerKind::i3) {
        // A config of its own, so that no first-run wizard asks for one; no bar either.
        config_path_ = ::testing::TempDir() + "i3-" + std::to_string(getpid()) + ".config";
        std::ofstream(config_path_) << "# i3 config file (v4)\nfont pango:monospace 8\n";
        options.argv = {"i3", "-c", config_path_};
    } else if (kind == ManagerKind::xfwm4) {
        options.argv = {"xfwm4", "--compositor=on"};
    } else if (kind == ManagerKind::mutter) {
        options.argv = {"mutter", "--x11", "--replace"};
        // It runs without a session bus; with none named, the bus library would start one
        // for the display, which outlives the test.
        options.env =
            environment_with("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", options.env);
    } else {
        options.argv = {"openbox", "--sm-disable"};
    }
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    if (kind == ManagerKind::xfwm4) {
        // A bus at an address of the test's own: the settings service it starts for xfwm4
        // ends with it.
        bus_path_ =
            ::testing::TempDir() + "bus-" + std::to_string(getpid()) + "-" + display_name.substr(1);
        const std::string address = "unix:path=" + bus_path_;
        SpawnOptions bus;
        bus.argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address};
        bus.stdout_fd = log_.fd();
        bus.stderr_fd = log_.fd();
        bus_ = std::make_unique<ChildProcess>(bus);
        if (!wait_until([&] { return access(bus_path_.c_str(), F_OK) == 0; }, MANAGER_READY_BOUND,
                        READY_POLL)) {
            throw std::runtime_error("the session bus did not come up: " + log_.text());
        }
        options.env = environment_with("DBUS_SESSION_BUS_ADDRESS", address, options.env);
        // No accessibility bus, which would outlive the test.
        options.env = environment_with("NO_AT_BRIDGE", "1", options.env);
    }
    process_ = std::make_unique<ChildProcess>(options);
    if (!wait_until([&] { return managed(display_name, kind == ManagerKind::xfwm4); },
                    MANAGER_READY_BOUND, READY_POLL)) {
        throw std::runtime_error(options.argv[0] + " did not come up: " + log_.text());
    }
}

WindowManager::~WindowManager() {
    process_->stop(SIGTERM, MANAGER_STOP_GRACE);
    if (bus_) bus_->stop(SIGTERM, MANAGER_STOP_GRACE);
    if (!config_path_.empty()) std::remove(config_path_.c_str());
    if (!bus_path_.empty()) std::remove(bus_path_.c_str());
}

}  // namespace tq::e2e

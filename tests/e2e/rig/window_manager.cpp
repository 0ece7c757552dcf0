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

// A manager announces itself on the root window as the EWMH asks.
bool managed(const std::string& display_name) {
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
    XCloseDisplay(display);
    return items == 1;
}

}  // namespace

WindowManager::WindowManager(const std::string& display_name, ManagerKind kind) {
    SpawnOptions options;
    if (kind == ManagerKind::i3) {
        // A config of its own, so that no first-run wizard asks for one; no bar either.
        config_path_ = ::testing::TempDir() + "i3-" + std::to_string(getpid()) + ".config";
        std::ofstream(config_path_) << "# i3 config file (v4)\nfont pango:monospace 8\n";
        options.argv = {"i3", "-c", config_path_};
    } else {
        options.argv = {"openbox", "--sm-disable"};
    }
    options.env = environment_with("DISPLAY", display_name);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    process_ = std::make_unique<ChildProcess>(options);
    if (!wait_until([&] { return managed(display_name); }, MANAGER_READY_BOUND, READY_POLL)) {
        throw std::runtime_error(options.argv[0] + " did not come up: " + log_.text());
    }
}

WindowManager::~WindowManager() {
    process_->stop(SIGTERM, MANAGER_STOP_GRACE);
    if (!config_path_.empty()) std::remove(config_path_.c_str());
}

}  // namespace tq::e2e

#include "tests/e2e/rig/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <stdexcept>

#include "tests/e2e/rig/wait.h"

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

WindowManager::WindowManager(const std::string& display_name) {
    SpawnOptions options;
    options.argv = {"openbox", "--sm-disable"};
    options.env = environment_with("DISPLAY", display_name);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    process_ = std::make_unique<ChildProcess>(options);
    if (!wait_until([&] { return managed(display_name); }, MANAGER_READY_BOUND, READY_POLL)) {
        throw std::runtime_error("openbox did not come up: " + log_.text());
    }
}

WindowManager::~WindowManager() { process_->stop(SIGTERM, MANAGER_STOP_GRACE); }

}  // namespace tq::e2e

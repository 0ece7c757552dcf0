#include "tests/e2e/rig/compositor.h"

#include <signal.h>

#include <stdexcept>

#include "tests/e2e/rig/wait.h"

// Xlib last: its macros would clash with the headers above.
#include <X11/Xlib.h>

namespace tq::e2e {

namespace {

constexpr milliseconds COMPOSITOR_READY_BOUND{15000};
constexpr milliseconds COMPOSITOR_STOP_GRACE{2000};
constexpr milliseconds READY_POLL{20};

}  // namespace

// A compositing manager announces itself by owning this selection.
bool compositing(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    const bool owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

Compositor::Compositor(const std::string& display_name, CompositorKind kind) {
    SpawnOptions options;
    if (kind == CompositorKind::picom) {
        // No configuration file of the user's: no shadows, fades or opacity rules.
        options.argv = {"picom", "--backend", "xrender", "--config", "/dev/null"};
    } else {
        options.argv = {"xcompmgr"};
    }
    options.env = environment_with("DISPLAY", display_name);
    options.stdout_fd = log_.fd();
    options.stderr_fd = log_.fd();
    process_ = std::make_unique<ChildProcess>(options);
    if (!wait_until([&] { return compositing(display_name); }, COMPOSITOR_READY_BOUND,
                    READY_POLL)) {
        throw std::runtime_error(options.argv[0] + " did not come up: " + log_.text());
    }
}

Compositor::~Compositor() { process_->stop(SIGTERM, COMPOSITOR_STOP_GRACE); }

}  // namespace tq::e2e

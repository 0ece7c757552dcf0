/*
 * Builds a running test scene in one step: display server, optional window manager and compositor,
 * program, test session, and last the program's window. The member initialisers do the starting,
 * so the order in which the struct declares its members is the start order, and each later member
 * takes the display name from the server. A constructed object has a window that was found;
 * otherwise the constructor throws.
 */
#include "tests/e2e/rig/program_on_screen.h"

#include <sstream>
#include <stdexcept>

#include "tests/e2e/rig/xvfb_server.h"

namespace tq::e2e {

namespace {

std::unique_ptr<WindowManager> started_manager(const std::string& display_name,
                                               WindowManagement management) {
    switch (management) {
        case WindowManagement::none:
            return nullptr;
        case WindowManagement::openbox:
            return std::make_unique<WindowManager>(display_name, ManagerKind::openbox);
        case WindowManagement::i3:
            return std::make_unique<WindowManager>(display_name, ManagerKind::i3);
        case WindowManagement::xfwm4:
            return std::make_unique<WindowManager>(display_name, ManagerKind::xfwm4);
        case WindowManagement::mutter:
            return std::make_unique<WindowManager>(display_name, ManagerKind::mutter);
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new enumerator is not handled.
    return nullptr;
}

}  // namespace

ProgramOnScreen::ProgramOnScreen(const std::string& path, int screen_width, int screen_height,
                                 const std::vector<std::string>& arguments,
                                 WindowManagement management,
                                 const std::vector<std::string>& environment,
                                 Compositing compositing)
    : ProgramOnScreen(std::make_unique<XvfbServer>(screen_width, screen_height), path, arguments,
                      management, environment, compositing) {}

// The parameter is not called `server`, because that name would hide the member in the
// initialisers below, which would then read a pointer already moved from.
ProgramOnScreen::ProgramOnScreen(std::unique_ptr<XServer> started, const std::string& path,
                                 const std::vector<std::string>& arguments,
                                 WindowManagement management,
                                 const std::vector<std::string>& environment,
                                 Compositing compositing)
    : server(std::move(started)),
      window_manager(started_manager(server->display_name(), management)),
      compositor(compositing == Compositing::none
                     ? nullptr
                     : std::make_unique<Compositor>(server->display_name(),
                                                    compositing == Compositing::picom
                                                        ? CompositorKind::picom
                                                        : CompositorKind::xcompmgr)),
      run(path, server->display_name(), arguments, {}, environment),
      x(server->display_name()) {
    const std::optional<WindowId> found = x.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
    // The message is put together before the throw, since leaving the constructor destroys the
    // members, `run` among them. A zero wait only asks for the present state, which tells a
    // program that has exited from one still running without a window.
    if (!found) {
        std::ostringstream message;
        message << "no program window appeared; the program is "
                << run.wait_exit(std::chrono::milliseconds{0}) << ", stderr:\n"
                << run.stderr_text();
        throw std::runtime_error(message.str());
    }
    window = *found;
}

bool ProgramOnScreen::window_covers_screen() {
    const std::optional<WindowInfo> info = x.window_info(window);
    const ScreenRect screen = x.screen_rect();
    // Compares size only, so a window of the screen's size counts even when it is placed off the
    // corner. A window without info counts as not covering.
    return info && info->rect.width == screen.width && info->rect.height == screen.height;
}

}  // namespace tq::e2e

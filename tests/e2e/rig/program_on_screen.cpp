/*
 * Builds a whole test screen in the order of the members: server, optional window manager and
 * compositor, program, then the test's own session. The later steps take the display name from the
 * server, so it has to come first. The constructor ends by waiting for the program's window, so a
 * finished object holds the id of a window that was found.
 */
#include "tests/e2e/rig/program_on_screen.h"

#include <sstream>
#include <stdexcept>

namespace tq::e2e {

ProgramOnScreen::ProgramOnScreen(const std::string& path, int screen_width, int screen_height,
                                 const std::vector<std::string>& arguments,
                                 WindowManagement management,
                                 const std::vector<std::string>& environment,
                                 Compositing compositing)
    : xvfb(screen_width, screen_height),
      window_manager(management == WindowManagement::none
                         ? nullptr
                         : std::make_unique<WindowManager>(xvfb.display_name(),
                                                           management == WindowManagement::i3
                                                               ? ManagerKind::i3
                                                               : ManagerKind::openbox)),
      compositor(
          compositing == Compositing::none
              ? nullptr
              : std::make_unique<Compositor>(xvfb.display_name(), compositing == Compositing::picom
                                                                      ? CompositorKind::picom
                                                                      : CompositorKind::xcompmgr)),
      run(path, xvfb.display_name(), arguments, {}, environment),
      x(xvfb.display_name()) {
    const std::optional<WindowId> found = x.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
    if (!found) {
        std::ostringstream message;
        // A zero bound asks for the state at this moment, which tells a program that has ended
        // from one still running without a window.
        message << "no program window appeared; the program is "
                << run.wait_exit(std::chrono::milliseconds{0}) << ", stderr:\n"
                << run.stderr_text();
        throw std::runtime_error(message.str());
    }
    window = *found;
}

}  // namespace tq::e2e

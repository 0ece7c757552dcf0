// The usual set-up of an end-to-end test: a private Xvfb of a chosen size (or another X
// server the test started), the program
// running on it, the test's own X session, and the program's window once it has appeared.
// Torn down in the reverse order: session, program (killed and reaped), server.
//
// THREADING: the test thread only.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/rig/compositor.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/window_manager.h"
#include "tests/e2e/rig/x_server.h"
#include "tests/e2e/rig/x_session.h"

namespace tq::e2e {

// Start-up of the program up to its window, generous for sanitizer builds on a busy machine.
inline constexpr std::chrono::milliseconds WINDOW_APPEAR_BOUND{20000};

enum class WindowManagement { none, openbox, i3, xfwm4, mutter };
enum class Compositing { none, xcompmgr, picom };

struct ProgramOnScreen {
    // Throws std::runtime_error when the server does not start or no window appears in time.
    ProgramOnScreen(const std::string& path, int screen_width, int screen_height,
                    const std::vector<std::string>& arguments = {},
                    WindowManagement management = WindowManagement::none,
                    const std::vector<std::string>& environment = {},
                    Compositing compositing = Compositing::none);
    // The same on a server of the test's own.
    ProgramOnScreen(std::unique_ptr<XServer> server, const std::string& path,
                    const std::vector<std::string>& arguments = {},
                    WindowManagement management = WindowManagement::none,
                    const std::vector<std::string>& environment = {},
                    Compositing compositing = Compositing::none);

    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> window_manager;  // started before the program
    std::unique_ptr<Compositor> compositor;         // started before the program
    ProgramRun run;
    XSession x;
    WindowId window = 0;

    // Whether the program's window has the screen's size.
    bool window_covers_screen();
};

}  // namespace tq::e2e

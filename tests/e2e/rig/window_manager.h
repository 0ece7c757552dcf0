// A real window manager on a test's X server, for the cases that only happen under one:
// frames around windows, focus moving between clients, sizes a manager refuses. openbox
// stacks windows; i3 tiles them and grants a window no size of its own; xfwm4 stacks them and
// composites the screen, on a session bus of its own (it does not run without one), and
// places a full-screen window on the monitor that holds it; GNOME's (mutter) stacks them and
// composites the screen itself, with OpenGL. Stopped when the object goes.
//
// THREADING: the test thread only.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

enum class ManagerKind { openbox, i3, xfwm4, mutter };

class WindowManager {
  public:
    // Starts it on `display_name` and waits until it manages the screen. Throws
    // std::runtime_error when it does not.
    explicit WindowManager(const std::string& display_name,
                           ManagerKind kind = ManagerKind::openbox);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    OutputFile log_;
    std::string config_path_;
    std::string bus_path_;
    // xfwm4's session bus, stopped after the manager.
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace tq::e2e

// Weston, the Wayland compositor, in a window of a test's X server (its x11 backend, whose keys
// and pointer come from that server: a real seat), with Xwayland for X programs, which its
// window manager frames and composites. The program runs on the Xwayland display; the test
// presses keys and reads the screen on the outer server. Stopped when the object goes.
//
// THREADING: the test thread only.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

class Weston {
  public:
    // Starts it on `outer_display` with an output of width x height at the screen's corner,
    // and waits until its Xwayland takes X clients. Throws std::runtime_error when it does not.
    Weston(const std::string& outer_display, int width, int height);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // The Xwayland display, ":N".
    const std::string& display_name() const { return display_name_; }

  private:
    OutputFile log_;
    std::string runtime_dir_;
    std::string display_name_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace tq::e2e

// A compositing manager on a test's X server: every window is drawn off the screen and the
// manager puts the screen together from those pictures, as on a desktop with effects.
// xcompmgr does it on the client side with plain Render; picom with its Render back end (no
// GL of its own). Neither draws shadows or fades, so the screen shows the windows' pixels.
// Stopped when the object goes.
//
// THREADING: the test thread only.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

enum class CompositorKind { xcompmgr, picom };

// Whether a compositing manager owns the screen's compositing selection on `display_name`.
bool compositing(const std::string& display_name);

class Compositor {
  public:
    // Starts it on `display_name` and waits until it owns the screen's compositing
    // selection. Throws std::runtime_error when it does not.
    Compositor(const std::string& display_name, CompositorKind kind);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

  private:
    OutputFile log_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace tq::e2e

// The keyboard's own state (keyboard_state.h) as the X server keeps it.
//
// THREADING: one thread at a time, as keyboard_state.h says. The X11 source uses a
// connection of its own, never the toolkit's, which belongs to the main thread.
// After start-up the lock states cost no round trip to the X server: the server sends every
// change of the locks on that connection, and lock_states() takes what has arrived.
#pragma once

#include <memory>
#include <string>

#include "runtime/platform/keyboard_state.h"

namespace tq::platform {

// Reads the state from the X server named by DISPLAY, or the one set. Without a server
// everything reads as off.
class X11KeyboardState : public KeyboardStateSource {
  public:
    X11KeyboardState();
    ~X11KeyboardState() override;
    X11KeyboardState(const X11KeyboardState&) = delete;
    X11KeyboardState& operator=(const X11KeyboardState&) = delete;

    LockKeyStates lock_states() override;
    HeldKeyStates held_keys() override;

    // The display to ask instead of DISPLAY's; before the first question.
    void set_display_name(std::string name) { display_name_ = std::move(name); }

  private:
    struct Connection;
    // Opens the connection on first use, so that constructing the runtime needs no server.
    Connection* connection();

    std::string display_name_;
    std::unique_ptr<Connection> connection_;
    bool connect_tried_ = false;
};

}  // namespace tq::platform

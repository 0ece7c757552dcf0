// The keyboard's own state as the X server keeps it: whether the three lock keys are
// switched on, and which modifier keys are held down. The keyboard asks for it at start-up
// and to follow the lock keys, which the window toolkit does not report.
//
// THREADING: one thread at a time. Start-up seeds the held keys on the main thread before
// the display-loop thread starts; from then on only the display loop asks. The X11 source
// uses a connection of its own, never the toolkit's, which belongs to the main thread.
// After start-up the lock states cost no round trip to the X server: the server sends every
// change of the locks on that connection, and lock_states() takes what has arrived.
#pragma once

#include <memory>
#include <string>

namespace tq::platform {

struct LockKeyStates {
    bool scroll_lock = false;
    bool caps_lock = false;
    bool num_lock = false;
};

struct HeldKeyStates {
    bool scroll_lock = false;
    bool left_shift = false;
    bool right_shift = false;
    bool left_ctrl = false;
    bool right_ctrl = false;
    bool left_alt = false;
    bool right_alt = false;
};

class KeyboardStateSource {
  public:
    virtual ~KeyboardStateSource() = default;
    // Whether each lock is switched on (its indicator lit). Never waits for the X server.
    virtual LockKeyStates lock_states() = 0;
    // Whether each of these keys is down at this moment.
    virtual HeldKeyStates held_keys() = 0;
};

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

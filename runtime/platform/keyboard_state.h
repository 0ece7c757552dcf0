// The keyboard's own state, whatever window system keeps it: whether the three lock keys are
// switched on, and which modifier keys are held down. The keyboard asks for it at start-up
// and to follow the lock keys, which the window toolkit does not report; a window backend
// reports the held keys when the focus comes back.
//
// THREADING: a source is asked by one thread at a time. Start-up seeds the held keys on the
// main thread before the display-loop thread starts; from then on only the display loop asks.
#pragma once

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
    // Whether each lock is switched on (its indicator lit). Never waits for the window system.
    virtual LockKeyStates lock_states() = 0;
    // Whether each of these keys is down at this moment.
    virtual HeldKeyStates held_keys() = 0;
};

}  // namespace tq::platform

// Which modifier keys are down, read from a keymap as the X server reports it (the answer to
// XQueryKeymap, or a KeymapNotify event). Shared by the keyboard state and the toolkit hook.
//
// THREADING: find_modifier_keys asks the server: on the thread that owns the connection.
// held_in_keymap is pure.
#pragma once

#include <X11/Xlib.h>

#include "runtime/platform/keyboard_state.h"

namespace tq::platform {

struct ModifierKeyCodes {
    KeyCode scroll_lock = 0;
    KeyCode left_shift = 0;
    KeyCode right_shift = 0;
    KeyCode left_ctrl = 0;
    KeyCode right_ctrl = 0;
    KeyCode left_alt = 0;
    KeyCode right_alt = 0;
};

ModifierKeyCodes find_modifier_keys(Display* display);

// A key whose keysym has no keycode in the server's map reads as not held.
HeldKeyStates held_in_keymap(const char (&keymap)[32], const ModifierKeyCodes& keys);

}  // namespace tq::platform

/*
 * Looks up the keycodes of the modifier keys through the display connection, then tells which are
 * held by testing their bits in a keymap, with no further request. The codes are a snapshot: a
 * later remapping of the keyboard does not change them.
 */
#include "runtime/platform/x11_modifier_keys.h"

#include <X11/keysym.h>

namespace tq::platform {

namespace {

// Bit keycode % 8 of byte keycode / 8 belongs to the key: keycode 50 is bit 2 of byte 6.
// XKeysymToKeycode gives 0 for a keysym without a key, hence the first test.
bool keycode_down(const char (&keymap)[32], KeyCode keycode) {
    return keycode != 0 && (keymap[keycode / 8] & (1 << (keycode % 8))) != 0;
}

}  // namespace

ModifierKeyCodes find_modifier_keys(Display* display) {
    return {
        .scroll_lock = XKeysymToKeycode(display, XK_Scroll_Lock),
        .left_shift = XKeysymToKeycode(display, XK_Shift_L),
        .right_shift = XKeysymToKeycode(display, XK_Shift_R),
        .left_ctrl = XKeysymToKeycode(display, XK_Control_L),
        .right_ctrl = XKeysymToKeycode(display, XK_Control_R),
        .left_alt = XKeysymToKeycode(display, XK_Alt_L),
        .right_alt = XKeysymToKeycode(display, XK_Alt_R),
    };
}

HeldKeyStates held_in_keymap(const char (&keymap)[32], const ModifierKeyCodes& keys) {
    return {
        .scroll_lock = keycode_down(keymap, keys.scroll_lock),
        .left_shift = keycode_down(keymap, keys.left_shift),
        .right_shift = keycode_down(keymap, keys.right_shift),
        .left_ctrl = keycode_down(keymap, keys.left_ctrl),
        .right_ctrl = keycode_down(keymap, keys.right_ctrl),
        .left_alt = keycode_down(keymap, keys.left_alt),
        .right_alt = keycode_down(keymap, keys.right_alt),
    };
}

}  // namespace tq::platform

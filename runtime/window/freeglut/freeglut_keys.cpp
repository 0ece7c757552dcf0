/*
 * Maps the toolkit's key numbers to the runtime's codes with three stateless functions, for
 * character keys, special keys and Pause. A character without a mapping passes through unchanged,
 * while an unknown special key gives none, and the backend's callbacks then report no event.
 */
#include "runtime/window/freeglut/freeglut_keys.h"

#include "runtime/input/keyboard.h"

namespace tq::freeglut {

std::int32_t char_key_code(unsigned char key, ToolkitModifiers modifiers) {
    std::int32_t code = key;
    if (modifiers.ctrl) {
        // The toolkit reports Ctrl+letter as a control character; the table wants the letter.
        if (code == 10) {
            code = KEY_ENTER;
        } else if (code >= 1 && code <= 26) {
            // Ctrl+C arrives as 3 and becomes 99 (c), or 67 (C) with Shift. 10 lies in this range
            // too, so Enter has to be tested first.
            code += modifiers.shift ? 64 : 96;
        }
    }
    return code == 127 ? KEY_DELETE : code;
}

std::optional<std::int32_t> special_key_code(int key) {
    // F10 gives 0x3B00 + 0x900 = 0x4400; F11 and F12 do not continue this run, so they have their
    // own cases.
    if (key >= 1 && key <= 10) return 0x3B00 + 0x100 * (key - 1);  // F1 to F10
    switch (key) {
        case 11:
            return 0x8500;  // F11
        case 12:
            return 0x8600;  // F12
        case 100:
            return 0x4B00;  // Left
        case 101:
            return 0x4800;  // Up
        case 102:
            return 0x4D00;  // Right
        case 103:
            return 0x5000;  // Down
        case 104:
            return 0x4900;  // Page Up
        case 105:
            return 0x5100;  // Page Down
        case 106:
            return 0x4700;  // Home
        case 107:
            return 0x4F00;  // End
        case 108:
            return 0x5200;  // Insert
        case 112:
            return KEY_LEFT_SHIFT;
        case 113:
            return KEY_RIGHT_SHIFT;
        case 114:
            return KEY_LEFT_CTRL;
        case 115:
            return KEY_RIGHT_CTRL;
        case 116:
            return KEY_LEFT_ALT;
        case 117:
            return KEY_RIGHT_ALT;
        default:
            return std::nullopt;
    }
}

std::int32_t pause_key_code(bool with_ctrl) { return with_ctrl ? KEY_BREAK : KEY_PAUSE; }

}  // namespace tq::freeglut

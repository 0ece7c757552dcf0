// freeglut's key numbers turned into the runtime's own key codes (runtime/input/keyboard.h):
// what the backend's key callbacks and its window hook hand on. Pure: it names the toolkit's
// numbers, and links no toolkit.
//
// THREADING: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace tq::freeglut {

// The modifiers freeglut reports beside a character key (glutGetModifiers).
struct ToolkitModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The code a toolkit character key stands for, with the modifiers the toolkit reports.
std::int32_t char_key_code(unsigned char key, ToolkitModifiers modifiers);
// The code of a toolkit special key (F1 = 1, Left = 100, Shift_L = 112 and so on), or none for
// keys without one.
std::optional<std::int32_t> special_key_code(int key);
// The Pause key, which the toolkit does not report (the window hook sees it): Break when Ctrl
// is held, as on a PC keyboard.
std::int32_t pause_key_code(bool with_ctrl);

}  // namespace tq::freeglut

// Keys as the freeglut backend hands them on: its key numbers turned into the runtime's codes
// (runtime/window/freeglut/freeglut_keys.h), then down or up, as its key callbacks and its
// window hook (Pause, Break) do. For tests of the path from the toolkit's keys to what the
// program reads, without a window.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/input/keyboard.h"
#include "runtime/window/freeglut/freeglut_keys.h"

namespace tq::testing {

struct FreeglutKeys {
    Keyboard& keyboard;

    void char_key_event(unsigned char key, bool pressed, freeglut::ToolkitModifiers modifiers) {
        key_event(freeglut::char_key_code(key, modifiers), pressed);
    }
    void special_key_event(int key, bool pressed) {
        if (const std::optional<std::int32_t> code = freeglut::special_key_code(key))
            key_event(*code, pressed);
    }
    void pause_key_event(bool with_ctrl, bool pressed) {
        key_event(freeglut::pause_key_code(with_ctrl), pressed);
    }

  private:
    void key_event(std::int32_t code, bool pressed) {
        if (pressed) {
            keyboard.key_down(code);
        } else {
            keyboard.key_up(code);
        }
    }
};

}  // namespace tq::testing

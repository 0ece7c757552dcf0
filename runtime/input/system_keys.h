// What a key-down does before it may be typed: the system keys end the run, pause it, resume
// it or step the presentation mode; any other key goes to the queue.
//
// THREADING: pure; Keyboard::handle_key_down asks it under the keyboard's lock.
#pragma once

#include <cstdint>

namespace tq {

enum class SystemKeyAction { end, pause, resume, step_presentation_mode, queue };

// The modifiers held at the key-down, either side of the keyboard.
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// `paused`: bit 0 of FrameState::paused, a pause waiting for its key.
SystemKeyAction system_key_action(std::int32_t code, HeldModifiers held, bool paused);

}  // namespace tq

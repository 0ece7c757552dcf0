// What the screen model and the display step tell each other.
//
// THREADING: mode_change_state is the one handshake between the program thread and the
// display loop: a mode change sets 1 and waits (yielding) for the display step to answer 2,
// then swaps the pages and sets 0; between 1 and 0 the display step reads no page.
// last_frame_valid is set by the display step and cleared by a mode change;
// force_new_frame is set by the full-screen operations and cleared by the display step.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq {

inline constexpr std::int32_t MODE_CHANGE_IDLE = 0;
inline constexpr std::int32_t MODE_CHANGE_ASKED = 1;
inline constexpr std::int32_t MODE_CHANGE_GRANTED = 2;

struct DisplayHandshake {
    std::atomic<std::int32_t> mode_change_state{MODE_CHANGE_IDLE};
    std::atomic<std::int32_t> last_frame_valid{0};
    std::atomic<std::int32_t> force_new_frame{0};
};

}  // namespace tq

// What the screen model and the display step tell each other.
//
// THREADING: mode_change_state is the one handshake between the program thread and the
// display loop: a mode change sets asked and waits (yielding) for the display step to answer
// granted, then swaps the pages and sets idle; between asked and idle the display step reads
// no page.
// last_frame_valid is set by the display step and cleared by a mode change;
// force_new_frame is set by the full-screen operations and cleared by the display step.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq {

enum class ModeChange : std::int32_t { idle, asked, granted };
static_assert(std::atomic<ModeChange>::is_always_lock_free);

struct DisplayHandshake {
    std::atomic<ModeChange> mode_change_state{ModeChange::idle};
    std::atomic<bool> last_frame_valid{false};
    std::atomic<bool> force_new_frame{false};
};

}  // namespace tq

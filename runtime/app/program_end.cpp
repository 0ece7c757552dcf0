#include "runtime/app/program_end.h"

#include "runtime/core/not_reached.h"
#include "runtime/platform/process.h"

namespace tq {

ProgramEnd::ProgramEnd(FrameState& state, Screen& screen, TextOutput& text, Keyboard& keyboard,
                       ProcessExit& exit)
    : state_(state), screen_(screen), text_(text), keyboard_(keyboard), exit_(exit) {}

void ProgramEnd::end_program() {
    screen_.activate_visible_page();
    text_.print_window_to_bottom_row();
    // Without an active page both prints do nothing.
    text_.print_text("", true);
    text_.print_text(END_PROMPT, false);
    // Keys typed before the prompt do not answer it.
    while (!keyboard_.key_queue_read().empty()) platform::sleep_ms(0);
    state_.auto_display.store(1);
    // The thread ends inside the loop.
    for (;;) {
        platform::sleep_ms(END_PROMPT_POLL_MS);
        if (state_.stop_request.load() != 0) exit_.end_program_thread();
        if (!keyboard_.key_queue_read().empty()) end_without_prompt();
    }
}

void ProgramEnd::end_without_prompt() {
    state_.auto_display.store(1);
    state_.end_request.store(1);
    exit_.end_program_thread();
    not_reached();
}

}  // namespace tq

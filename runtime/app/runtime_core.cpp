/*
 * Joins the core's parts by reference, lends them to the program as one bundle, and ends its waits
 * on a stop.
 */
#include "runtime/app/runtime_core.h"

#include "runtime/platform/word_wait.h"

namespace tq {

// Members are built in the header's declaration order, so shutdown, retrace and the others passed
// here must stay declared above their takers.
RuntimeCore::RuntimeCore(const CoreOutside& outside)
    : process_exit_(outside.exit != nullptr ? *outside.exit : shutdown),
      program_clock(outside.clock, retrace),
      errors(state, outside.dialogs, process_exit_, program_clock),
      timer(state, errors, outside.clock, sleep_break),
      step(screen, handshake, frames, outside.dialogs, &raised_part_page),
      keyboard(state, sleep_break, window, outside.key_states) {}

ProgramServices RuntimeCore::program_services() {
    // These references dangle once this core is destroyed.
    return {.state = state,
            .errors = errors,
            .screen = screen,
            .text = text,
            .lines = lines,
            .timer = timer,
            .random = random,
            .status_port = status_port,
            .window = window,
            .program_end = program_end,
            .keyboard = keyboard,
            .shutdown = shutdown,
            .raise_intervals = raise_intervals,
            .program_clock = program_clock,
            .shown_pictures = shown_pictures};
}

void RuntimeCore::wake_waits_for_stop() {
    retrace.stop();
    // Stored before the wake, so that a woken waiter finds the word changed.
    sleep_break.store(1);
    platform::wake_word_waiters(sleep_break);
}

}  // namespace tq

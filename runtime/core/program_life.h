// The program's life: run, pause, stop, end and shutdown, over three threads and a handful
// of FrameState flags, and the questions the threads ask about it.
//
//   run --Pause--> paused --next key-down--> run
//   run or paused --end or close asked--> the display loop leaves its loop
//     --> shutdown: stop_request --> the program and timer-event threads finish
//     --> the process exits with SHUTDOWN_EXIT_STATUS, or the status the program set
//
// 1. Run: the program thread runs its statements; after each, when event_pending is set,
//    the statement check (ErrorTrap::statement_check) asks at_statement_check.
// 2. Pause: a pause key sets bit 0 of `paused` and event_pending (main thread, or the
//    display loop for Ctrl+Num Lock); the statement check holds the program thread until
//    the next key-down clears the bit. The display loop and the window go on.
// 3. End or close asked: end_request (the end prompt answered, the No answer of an error
//    box, Ctrl+Break, Alt+F4) or close_request (the close button, the window destroyed by
//    another client, the toolkit's loop returning). Nothing acts on them but the display
//    loop (DisplayLoop::run), which asks display_loop_leaves and leaves into the shutdown.
// 4. Stop: the shutdown (Shutdown::shutdown_process, display-loop thread) sets
//    stop_request and event_pending and wakes the waits that sleep until woken. Every wait
//    of the program thread sees the stop within 100 ms; the statement check then ends the
//    program thread, which sets PROGRAM_THREAD_FINISHED; the timer-event thread sets
//    TIMER_THREAD_FINISHED.
// 5. Exit: the shutdown polls threads_finished and ends the process once
//    shutdown_may_exit says so, with the status the program may have set before it ended
//    (Shutdown::set_exit_status).
// Of these flags only `paused` is ever cleared; a stop, an end or a close is never taken
// back.
//
// THREADING: pure functions; each place loads the flags itself, as its header says.
#pragma once

#include <cstdint>

#include "runtime/core/frame_state.h"

namespace tq {

// Every orderly end of the program exits with this status, unless the program set another.
inline constexpr int SHUTDOWN_EXIT_STATUS = 0;

// What the program thread does at a statement check, and again after each sleep while it
// holds: a stop ends the thread even during a pause.
enum class AtStatementCheck { go_on, hold, end_thread };

constexpr AtStatementCheck at_statement_check(bool paused, bool stop_requested) {
    if (stop_requested) return AtStatementCheck::end_thread;
    return paused ? AtStatementCheck::hold : AtStatementCheck::go_on;
}

// Where in its pass the display loop looks at the requests: at the start of a pass, before
// its sleep, it looks for a close; after the raise, for an end.
enum class PassPoint { pass_start, after_raise };

constexpr bool display_loop_leaves(PassPoint at, bool close_requested, bool end_requested) {
    return at == PassPoint::pass_start ? close_requested : end_requested;
}

// Whether the shutdown may end the process: both threads it waits for have finished.
constexpr bool shutdown_may_exit(std::int32_t threads_finished) {
    return threads_finished == ALL_THREADS_FINISHED;
}

}  // namespace tq

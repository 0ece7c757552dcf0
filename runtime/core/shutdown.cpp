/*
 * Parks the finished program thread and runs the orderly shutdown, which raises the stop flags,
 * wakes sleeping waits and polls until both threads have set their finished bits.
 */
#include "runtime/core/shutdown.h"

#include "runtime/platform/process.h"
#include "runtime/platform/word_wait.h"

namespace tq {

void Shutdown::end_process(int status) { platform::exit_process(status); }

void Shutdown::end_program_thread() {
    state_.threads_finished.fetch_or(PROGRAM_THREAD_FINISHED);
    for (;;) platform::sleep_ms(THREAD_PARK_POLL_MS);  // the process exit ends the thread
}

void Shutdown::shutdown_process(const std::function<void()>& wake_waits) {
    state_.stop_request.store(1);
    state_.event_pending.store(1);
    // Stored before the wake, so a woken waiter finds the word changed and does not sleep again.
    stopping_.store(1);
    platform::wake_word_waiters(stopping_);
    if (wake_waits) wake_waits();
    while (!shutdown_may_exit(state_.threads_finished.load()))
        platform::sleep_ms(THREAD_PARK_POLL_MS);
    platform::exit_process(exit_status_.load());
}

void Shutdown::wait_for_stop(int timeout_ms) const {
    platform::wait_while_word_is(stopping_, 0, timeout_ms);
}

}  // namespace tq

// The flags through which the four threads talk to each other; program_life.h tells the
// sequence that paused, stop_request, end_request, close_request and threads_finished step
// through.
//
// THREADING: every field is polled by one thread and set by another, so each is a plain
// atomic read and written with single loads and stores (sequentially consistent). The bit
// sets, paused, close_request and threads_finished, are changed with fetch_or (and paused's
// bit cleared with fetch_and) because two threads can change them at the same moment. No
// mutex guards any of them.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq {

using ErrorCode = std::uint32_t;

// Bits of FrameState::threads_finished.
inline constexpr std::int32_t PROGRAM_THREAD_FINISHED = 1;
inline constexpr std::int32_t TIMER_THREAD_FINISHED = 2;
inline constexpr std::int32_t ALL_THREADS_FINISHED = 3;

// Bit of FrameState::close_request set by the window's close button.
inline constexpr std::int32_t CLOSE_BUTTON = 1;

struct FrameState {
    // Set by raise_error, shutdown_process and the pause keys; cleared by statement_check.
    // The program tests it after every statement.
    std::atomic<std::int32_t> event_pending{0};
    // Error raised in the current statement, 0 for none. Program thread.
    std::atomic<ErrorCode> pending_error{0};
    std::atomic<std::uint32_t> error_line{0};
    // Bit 0 set by a pause key (main or display-loop thread), cleared by the next key-down.
    std::atomic<std::uint8_t> paused{0};
    // Set only by shutdown_process (display-loop thread); obeyed by every wait of the program.
    std::atomic<std::uint8_t> stop_request{0};
    // Set by the program's end, the No answer of an error box and the end keys.
    std::atomic<std::uint8_t> end_request{0};
    // CLOSE_BUTTON set by the close-button handler (main thread).
    std::atomic<std::int32_t> close_request{0};
    // PROGRAM_THREAD_FINISHED and TIMER_THREAD_FINISHED; read by shutdown_process.
    std::atomic<std::int32_t> threads_finished{0};
    // Set before the display-loop thread starts; from then on a mode change takes the handshake.
    std::atomic<std::int32_t> display_loop_started{0};
    std::atomic<std::int32_t> window_exists{0};
    // The display loop converts the visible page on its own.
    std::atomic<std::int32_t> auto_display{1};

    // The pending-error rule: while an error is pending every runtime operation of the
    // program thread returns at once without effect (with 0 or nothing where it gives a
    // value). Operations raise errors instead of throwing and only the check after the
    // statement reports one, so the rest of a failed statement must act as if the statement
    // had stopped at the error. Each operation's guard is a bare call of this.
    bool error_pending() const { return pending_error.load() != 0; }
};

}  // namespace tq

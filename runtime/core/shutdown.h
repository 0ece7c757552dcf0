// The end of the program thread and the orderly shutdown of the process.
//
// THREADING: end_program_thread runs on the program thread, shutdown_process on the
// display-loop thread, end_process on whichever thread must end the process at once.
// They meet only in FrameState's atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "runtime/core/frame_state.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/program_life.h"

namespace tq {

inline constexpr int THREAD_PARK_POLL_MS = 16;

class Shutdown : public ProcessExit {
  public:
    explicit Shutdown(FrameState& state) : state_(state) {}

    [[noreturn]] void end_process(int status) override;
    [[noreturn]] void end_program_thread() override;
    // Sets the stop request, wakes the waits that sleep until woken (`wake_waits`) so that
    // they see it at once, waits for the program and timer-event threads to stop, then ends
    // the process with the exit status: SHUTDOWN_EXIT_STATUS unless the program set another.
    [[noreturn]] void shutdown_process(const std::function<void()>& wake_waits);

    // Any thread, before the shutdown: the status the orderly end exits with, for a program
    // that goes on to its end after failing at something it owed (the benchmark's report).
    void set_exit_status(int status) { exit_status_.store(status); }

    // Any thread: sleeps until the shutdown begins, or about timeout_ms; may return early.
    void wait_for_stop(int timeout_ms) const;

  private:
    FrameState& state_;
    // 1 once the shutdown has begun; threads that only wait for the stop sleep on it.
    std::atomic<std::uint32_t> stopping_{0};
    // Written by set_exit_status (the program thread), read once by shutdown_process (the
    // display loop) after the program thread has finished.
    std::atomic<int> exit_status_{SHUTDOWN_EXIT_STATUS};
};

}  // namespace tq

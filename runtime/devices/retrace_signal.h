// The emulated vertical retrace: the display loop raises it once per pass, and the status
// port reports each raise to the program. A raise is a step of raise_count, so the port
// knows a raise is pending when the count has moved since the raise it last reported.
//
// THREADING: raise() runs on the display-loop thread only; it never blocks and takes no lock,
// it only wakes a waiting program thread. raise_count() and wait_for_raise_after() run on the
// program thread (and any thread that watches the pacing). The count is an atomic written by
// its one writer with single loads and stores.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/word_wait.h"

namespace tq {

class RetraceSignal {
  public:
    void raise() {
        raises_.store(raises_.load() + 1);
        platform::wake_word_waiters(raises_);
    }

    // Wakes a waiting thread without a raise, so that it looks at the stop request.
    void wake_waiters() { platform::wake_word_waiters(raises_); }

    std::uint32_t raise_count() const { return raises_.load(); }

    // Sleeps until a raise after the `seen` count, or about timeout_ms; may return early.
    void wait_for_raise_after(std::uint32_t seen, int timeout_ms) const {
        platform::wait_while_word_is(raises_, seen, timeout_ms);
    }

  private:
    std::atomic<std::uint32_t> raises_{0};
};

}  // namespace tq

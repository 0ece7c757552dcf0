// The emulated vertical retrace: the display loop raises it once per pass, and the status
// port reports each raise to the program. A raise is a step of raise_count, so the port
// knows a raise is pending when the count has moved since the raise it last reported.
//
// THREADING: raise() runs on the display-loop thread, stop() on the thread that shuts the
// process down; neither blocks or takes a lock, they only wake a waiting program thread.
// raise_count() and wait_for_raise_after() run on the program thread (and any thread that
// watches the pacing). One atomic word holds the count and the stop, so that a waiter's
// sleep, which the kernel begins only while the word still holds the count it saw, can miss
// neither.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/raise_count.h"
#include "runtime/platform/word_wait.h"

namespace tq {

// What the status port needs of the retrace. Tests drive the port through their own.
class RaiseSource : public RaiseCount {
  public:
    // Sleeps until a raise after the `seen` count or a stop, or about timeout_ms; may return
    // early.
    virtual void wait_for_raise_after(std::uint32_t seen, int timeout_ms) const = 0;
};

class RetraceSignal final : public RaiseSource {
  public:
    void raise() {
        std::uint32_t word = word_.load();
        while (!word_.compare_exchange_weak(word,
                                            (word & STOPPED) | ((word + 1) & RAISE_COUNT_MASK))) {
        }
        platform::wake_word_waiters(word_);
    }

    // The program is stopping: every wait for a raise ends now and sleeps no more.
    void stop() {
        word_.fetch_or(STOPPED);
        platform::wake_word_waiters(word_);
    }

    std::uint32_t raise_count() const override { return word_.load() & RAISE_COUNT_MASK; }

    void wait_for_raise_after(std::uint32_t seen, int timeout_ms) const override {
        // Once stopped, the word never equals a count, so the wait cannot begin.
        platform::wait_while_word_is(word_, seen & RAISE_COUNT_MASK, timeout_ms);
    }

  private:
    static constexpr std::uint32_t STOPPED = 0x80000000;
    std::atomic<std::uint32_t> word_{0};
};

}  // namespace tq

// Sleeping until another thread changes a 32-bit atomic word: the waiting thread costs
// nothing while it sleeps and wakes within the scheduler's latency of the change, far sooner
// than a sleep-and-poll loop could notice it.
//
// THREADING: any thread may wait; any thread may wake. Waking never blocks the waker.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq::platform {

// Returns once `word` no longer holds `seen`, once a waker calls wake_word_waiters after a
// change, or after about `timeout_ms`, whichever is first. It may also return early for no
// reason: callers look at the word again.
void wait_while_word_is(const std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeout_ms);

// Wakes every thread waiting on `word`. Call it after changing the word.
void wake_word_waiters(std::atomic<std::uint32_t>& word);

}  // namespace tq::platform

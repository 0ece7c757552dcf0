#include "runtime/platform/word_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace tq::platform {

namespace {

// The kernel waits on the word's own four bytes.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

long futex(const std::atomic<std::uint32_t>& word, int operation, std::uint32_t value,
           const timespec* timeout) {
    auto* address = const_cast<std::atomic<std::uint32_t>*>(&word);
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(address), operation, value, timeout,
                   nullptr, 0);
}

}  // namespace

void wait_while_word_is(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                        int timeout_ms) {
    if (word.load() != seen) return;
    const timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000};
    // The kernel compares the word with `seen` before it sleeps, so a change made after the
    // load above is never slept through. EINTR, EAGAIN and the timeout all just return.
    futex(word, FUTEX_WAIT_PRIVATE, seen, &timeout);
}

void wake_word_waiters(std::atomic<std::uint32_t>& word) {
    futex(word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

}  // namespace tq::platform

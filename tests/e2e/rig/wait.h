// Bounded polling: every wait of the end-to-end rig goes through here, so no test hangs; and
// the bounds on how soon a program answers.
//
// THREADING: the test thread only.
#pragma once

#include <chrono>
#include <thread>

namespace tq::e2e {

using std::chrono::milliseconds;

inline constexpr milliseconds DEFAULT_POLL{5};

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZER_BUILD = true;
inline constexpr int SANITIZER_SLOWDOWN = 5;
#else
inline constexpr bool SANITIZER_BUILD = false;
inline constexpr int SANITIZER_SLOWDOWN = 1;
#endif

// A bound on how soon a program under test answers (a key, a close request, its exit), as it
// holds for the normal build. A sanitizer build runs the program several times slower, and
// its main thread's drawing can then hold an event back for seconds.
constexpr milliseconds answer_bound(milliseconds normal_build) {
    return normal_build * SANITIZER_SLOWDOWN;
}

// Polls `condition` until it holds or `bound` has passed; true when it held. The condition
// is tested once more at the bound, so a slow last poll cannot turn success into failure.
template <typename Condition>
bool wait_until(Condition&& condition, milliseconds bound, milliseconds poll = DEFAULT_POLL) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace tq::e2e

// Bounded polling: every wait of the end-to-end rig goes through here, so no test hangs.
//
// THREADING: the test thread only.
#pragma once

#include <chrono>
#include <thread>

namespace tq::e2e {

using std::chrono::milliseconds;

inline constexpr milliseconds DEFAULT_POLL{5};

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

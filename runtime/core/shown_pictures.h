// How well the window keeps up with the program: the new pictures it put on screen, and the
// longest time without one, over a span the program marks (the benchmark's timed run). Time
// that Pause holds the program is no gap: nothing new is drawn then.
//
// THREADING: picture_shown() and held() run on the main thread, begin_span() and span() on the
// program thread. Each field is one atomic. A span begun while the main thread counts a
// picture may take that picture's gap from before it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace tq {

struct ShownSpan {
    std::uint64_t pictures = 0;
    std::int64_t longest_gap_us = 0;
};

class ShownPictures {
  public:
    // A new picture reached the screen at `now_us` (the program clock's time).
    void picture_shown(std::int64_t now_us) {
        shown_.fetch_add(1);
        note_gap_until(last_shown_us_.exchange(now_us), now_us);
        held_ = false;
    }
    // Pause holds the program at `now_us`: the time since the last picture up to the first
    // of these is a gap, the time after it none.
    void held(std::int64_t now_us) {
        const std::int64_t previous = last_shown_us_.exchange(now_us);
        if (!held_) note_gap_until(previous, now_us);
        held_ = true;
    }

    void begin_span(std::int64_t now_us) {
        shown_at_span_start_ = shown_.load();
        longest_gap_us_.store(0);
        span_start_us_.store(now_us);
    }
    // Since begin_span, the time since the last picture up to `now_us` counted as a gap.
    ShownSpan span(std::int64_t now_us) const {
        const std::int64_t open_gap =
            now_us - std::max(last_shown_us_.load(), span_start_us_.load());
        return {shown_.load() - shown_at_span_start_, std::max(longest_gap_us_.load(), open_gap)};
    }

  private:
    void note_gap_until(std::int64_t previous_us, std::int64_t now_us) {
        const std::int64_t start = span_start_us_.load();
        if (start > now_us) return;
        const std::int64_t gap = now_us - std::max(previous_us, start);
        std::int64_t longest = longest_gap_us_.load();
        while (gap > longest && !longest_gap_us_.compare_exchange_weak(longest, gap)) {
        }
    }

    std::atomic<std::uint64_t> shown_{0};
    std::atomic<std::int64_t> last_shown_us_{0};
    std::atomic<std::int64_t> span_start_us_{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> longest_gap_us_{0};
    std::uint64_t shown_at_span_start_ = 0;  // the program thread's own
    bool held_ = false;                      // the main thread's own
};

}  // namespace tq

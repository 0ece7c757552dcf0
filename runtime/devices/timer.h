// The timer (seconds since local midnight on the 18.2 Hz tick) and the key wait.
//
// THREADING: capture_timer_origin runs once on the main thread before the program thread
// starts, so the origin needs no atomics: the thread start publishes it. timer_read and
// sleep_wait run on the program thread. sleep_break is set by the threads that deliver
// key-downs (which then wake the waiting thread) and cleared and read here; it is a plain
// atomic with single loads and stores.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "runtime/core/error_trap.h"
#include "runtime/core/frame_state.h"
#include "runtime/platform/clock.h"

namespace tq {

inline constexpr double TIMER_TICKS_PER_SECOND = 18.2;
inline constexpr std::uint32_t MS_PER_DAY = 86400000;
// The timer's day: its readings fall back from here to 0 at midnight.
inline constexpr double TIMER_DAY_S = MS_PER_DAY / 1000.0;
// The key wait sleeps until a key-down wakes it, and looks at the stop request this often.
inline constexpr int SLEEP_STOP_POLL_MS = 100;
// The wait for the calendar's next second looks every ORIGIN_POLL_US and gives up after
// ORIGIN_WAIT_LIMIT_MS of real time by the system's timer: a clock that stands still (a
// faked one) cannot hold start-up.
inline constexpr std::int64_t ORIGIN_WAIT_LIMIT_MS = 2000;
inline constexpr std::int64_t ORIGIN_POLL_US = 100;

struct TimerOrigin {
    // Low 32 bits of the clock at the instant the calendar's second changed.
    std::uint32_t origin_clock_ms = 0;
    // Milliseconds since local midnight at that instant; 0 without a local time.
    std::uint32_t origin_day_ms = 0;
};

// Seconds since midnight on the tick grid, as single precision gives them, for a clock
// reading against an origin. Pure, so the grid and the rounding can be checked on their own.
double timer_seconds(std::uint32_t clock_ms_low, const TimerOrigin& origin);

// The time from the reading `start_s` to the later reading `end_s`. A later reading below
// the earlier one was taken after midnight, so the timer's day is added to the difference:
// the span stays on the readings' grid, with their rounding. A span of more than a day (a
// long Pause) is known only up to whole days: it gives what lies beyond the last of them.
// Pure.
double timer_span_s(double start_s, double end_s);

class Timer {
  public:
    Timer(FrameState& state, ErrorTrap& errors, const platform::Clock& clock,
          std::atomic<std::uint32_t>& sleep_break);

    // Waits for the calendar's next second so that the origin falls on its edge (within
    // about ORIGIN_POLL_US); a calendar that does not move is taken as it is.
    void capture_timer_origin();
    double timer_read();
    // Returns at the first key-down after it began, or when the program stops.
    void sleep_wait();
    // The same, and returns after `most_ms` by the clock at the latest.
    void sleep_wait_for(int most_ms);

    const TimerOrigin& origin() const { return origin_; }

  private:
    // Without a deadline, waits for a key-down or the stop alone.
    void wait_for_key(std::optional<std::int64_t> deadline_ms);

    FrameState& state_;
    ErrorTrap& errors_;
    const platform::Clock& clock_;
    std::atomic<std::uint32_t>& sleep_break_;
    TimerOrigin origin_;
};

}  // namespace tq

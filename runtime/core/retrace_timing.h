// The emulated retrace's timing, in one place: its rate, and the period that follows from it
// in microseconds, of which the last part is the raised one. The display loop sleeps these
// two parts, the status port reports a raise for the raised part, and tests and benchmarks
// derive their frame times from them. A sleep overshoots by a fraction of a millisecond, so a
// measured pass is a little longer than the period.
#pragma once

#include <cstdint>

namespace tq {

// 62.5 Hz: a pass of 16 ms, the display loop's sleeps of 15 ms and 1 ms.
inline constexpr double RETRACE_RATE_HZ = 62.5;
// To the nearest microsecond.
inline constexpr std::int64_t RETRACE_PERIOD_US =
    static_cast<std::int64_t>(1'000'000 / RETRACE_RATE_HZ + 0.5);
inline constexpr std::int64_t RETRACE_RAISED_US = 1000;
// The pass before the raise.
inline constexpr std::int64_t RETRACE_QUIET_US = RETRACE_PERIOD_US - RETRACE_RAISED_US;
static_assert(RETRACE_QUIET_US > 0, "the raised part is shorter than the period");
// The display step runs every second pass, so a new picture can come once in this time.
inline constexpr int DISPLAY_PASSES_PER_STEP = 2;
inline constexpr std::int64_t DISPLAY_STEP_PERIOD_US = RETRACE_PERIOD_US * DISPLAY_PASSES_PER_STEP;

}  // namespace tq

// The emulated retrace's timing, in one place: the display loop's pass is one retrace
// period, of which the last part is the raised one. The display loop sleeps these, the
// status port reports a raise for the raised part, and tests and benchmarks derive their
// frame times from them. A sleep overshoots by a fraction of a millisecond, so a measured
// pass is a little longer than the period.
#pragma once

#include <cstdint>

namespace tq {

inline constexpr int RETRACE_PERIOD_MS = 16;
inline constexpr int RETRACE_RAISED_MS = 1;
// The pass before the raise.
inline constexpr int RETRACE_QUIET_MS = RETRACE_PERIOD_MS - RETRACE_RAISED_MS;
inline constexpr std::int64_t RETRACE_RAISED_US = std::int64_t{RETRACE_RAISED_MS} * 1000;
// The display step runs every second pass, so a new picture can come once in this time.
inline constexpr int DISPLAY_PASSES_PER_STEP = 2;
inline constexpr int DISPLAY_STEP_PERIOD_MS = RETRACE_PERIOD_MS * DISPLAY_PASSES_PER_STEP;

}  // namespace tq
